#include "engine/hist/HistStore.h"

#include "engine/hist/HistKept.h"
#include "engine/hist/HistSalvage.h"
#include "engine/hist/HistSchema.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <mutex>

namespace {

// The folders' locks this process holds (a test may run two stores of one
// process on a folder): the lock file's descriptor and how many hold it.
struct TFolderLocks {
    std::mutex Guard;
    std::map<std::string, std::pair<int, int>> Held;
};

TFolderLocks& FolderLocks() {
    static TFolderLocks locks;
    return locks;
}

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
    if (!real) return {};
    std::string resolved = real;
    std::free(real);
    return resolved;
}

// The file at path was modified within the last span (by the wall clock).
bool WrittenWithin(const std::string& path, std::chrono::seconds span) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    const auto written = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    const auto now = std::chrono::system_clock::now();
    return now >= written && now - written < span;
}

} // namespace

std::int64_t LocalSecondsNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

THistStore::THistStore(std::string root, int keepDays, std::function<void(const std::string&)> notice)
    : UtcNow([] { return static_cast<std::int64_t>(std::time(nullptr)); }), root_(RealPath(root)),
      keepDays_(keepDays), notice_(std::move(notice)) {}

THistStore::~THistStore() {
    std::string ignored;
    CloseAll(ignored);
    TFolderLocks& locks = FolderLocks();
    const std::lock_guard<std::mutex> guard(locks.Guard);
    for (const auto& [folder, fd] : locks_) {
        const auto held = locks.Held.find(HistFolderPrefix(folder) + HistLockName);
        if (held == locks.Held.end() || --held->second.second > 0) continue;
        ::close(held->second.first); // drops the lock; the file stays for the next service
        locks.Held.erase(held);
    }
}

bool THistStore::LockFolder(const std::string& resolved, std::string& error) {
    if (locks_.count(resolved) > 0) return true;
    const std::string path = HistFolderPrefix(resolved) + HistLockName;
    TFolderLocks& locks = FolderLocks();
    const std::lock_guard<std::mutex> guard(locks.Guard);
    if (const auto held = locks.Held.find(path); held != locks.Held.end()) {
        ++held->second.second;
        locks_[resolved] = held->second.first;
        return true;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char text[256] = {};
        const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
        std::string first = got > 0 ? std::string(text, static_cast<size_t>(got)) : std::string();
        while (!first.empty() && (first.back() == '\n' || first.back() == '\r'))
            first.pop_back();
        ::close(fd);
        conflict_ = HistFolderPrefix(resolved) + HistDatabaseName + " is served by another DravixHist (" +
                    (first.empty() ? std::string("its lock ") + path + " is held" : first) +
                    "); one service per folder, so this one ends";
        error = conflict_;
        notice_(conflict_);
        return false;
    }
    const std::string text = "DravixHist, process " + std::to_string(::getpid()) +
                             (Owner.empty() ? std::string() : ", " + Owner) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()))
        ::fsync(fd);
    locks.Held[path] = {fd, 1};
    locks_[resolved] = fd;
    return true;
}

bool THistStore::CloseAll(std::string& what) {
    // A -wal written over in place, or a file written over, is not given the
    // old journal: the last look finds them first.
    FollowAll(false);
    // A copy written in place that is still being written is taken now: the
    // rows stored last go into it before it is closed.
    std::vector<std::string> folders;
    for (const auto& entry : databases_)
        folders.push_back(entry.first);
    for (const std::string& folder : folders) {
        std::string problem, error;
        const auto found = databases_.find(folder);
        if (found != databases_.end() && found->second.Db->Overwritten(problem)) {
            const std::string what = found->second.Db->Path() + " " + problem;
            if (!RepairWaits(folder, what, error, true)) RewriteAfterWal(folder, what, error, true);
        }
    }
    bool all = true;
    std::vector<std::string> lines;
    for (auto& [folder, open] : databases_) {
        THistDatabase& db = *open.Db;
        const std::string path = db.Path();
        const bool away = db.Away();
        const std::string where = db.WhereNow();
        const bool atPath = away || db.StillAtPath();
        const long long rows = db.Uncheckpointed();
        const bool waited = db.RepairWaits();
        const std::string holder = waited ? db.Holder() : std::string();
        const auto identities = db.RecentIdentities();
        // The rows answered since the last checkpoint, should the journal
        // not go into the file: kept in a file of their own for the next start.
        std::vector<THistRow> held = db.Held();
        const long long dropped = db.HeldDropped();
        const std::string& folderName = folder; // a lambda cannot take a structured binding (clang 14)
        const auto keepHeld = [&] {
            const std::string file = HistFolderPrefix(folderName) + HistHeldName;
            if (held.empty()) return std::string();
            struct stat st {};
            if (::stat(file.c_str(), &st) == 0) { // an end before kept some that are not in yet
                std::vector<THistRow> before;
                ReadRowsOfFile(file, [&before](std::vector<THistRow>& chunk) {
                    before.insert(before.end(), chunk.begin(), chunk.end());
                    return true;
                });
                held.insert(held.begin(), before.begin(), before.end());
            }
            std::string error;
            if (!WriteHeldRows(file, held, dropped, error)) return "; they cannot be kept beside it (" + error + ")";
            return "; they are kept in " + file + ", which the next start writes into it";
        };
        if (waited) {
            // Not opened again here: another program's connection may still
            // write the old journal's frames into the file when it ends.
            db.Close(false);
            all = false;
            std::string line = path + ": " + pending_[folder].first + "; the repair still waited for " +
                               (holder.empty() ? std::string("another program") : holder) +
                               " to let go of the database, so the file is not checked; the " +
                               std::to_string(rows) + " rows answered since its last checkpoint are not in it";
            line += keepHeld();
            if (dropped > 0) line += "; " + std::to_string(dropped) + " rows answered before them were not held";
            for (const std::string& copy : kept_[folder])
                line += "; the file as it was when its journal was found emptied is kept as " + copy;
            lines.push_back(line);
            continue;
        }
        const bool closed = db.Close();
        if (!closed) {
            all = false;
            lines.push_back(path + ": the journal with the " + std::to_string(rows) +
                            " rows answered since its last checkpoint could not be written into it (they stay"
                            " in its -wal)" + keepHeld());
        } else if (!atPath) {
            all = false;
            lines.push_back(path + ": the file the rows went into is no longer at the path (" + where + ")");
        } else if (away) {
            lines.push_back(path + " was renamed away: its rows are in " + where);
        }
        // Said only when checked: the rows stored last are in the file, and
        // the file passes SQLite's whole check.
        if (atPath) {
            std::string found;
            if (!CheckClosed(away ? where : path, identities, found)) {
                all = false;
                lines.push_back(path + ": " + found);
            } else if (closed) {
                // Their rows are in the checked file, its journal written in.
                for (const std::string& file : spent_[folder])
                    ::unlink(file.c_str());
                spent_.erase(folder);
            }
        }
    }
    databases_.clear();
    pending_.clear();
    waitTold_.clear();
    if (lost_ > 0) {
        all = false;
        lines.push_back(std::to_string(lost_) + " rows answered in this run were lost (each told when it was found)");
    }
    what.clear();
    for (const std::string& line : lines)
        what += (what.empty() ? "" : "; ") + line;
    return all;
}

void THistStore::WatchJournal(const std::string& resolved, TOpen& open, TClock::time_point now) {
    THistDatabase& db = *open.Db;
    const std::string wal = HistFolderPrefix(resolved) + HistDatabaseName + "-wal";
    const auto megabytes = [&db] {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(std::max(0LL, db.JournalSize())) / 1e6);
        return std::string(text);
    };
    if (db.Uncheckpointed() > 0 && now - db.HeldSince() >= kJournalWaitTold) {
        if (open.JournalTold != TClock::time_point{} && now - open.JournalTold < kJournalToldAgain) return;
        open.JournalTold = now;
        // Its size, since when, and what holds it: a reader (named as the
        // lock query gives it) or a disk too full for the file to grow.
        const std::time_t since = std::chrono::system_clock::to_time_t(
            std::chrono::system_clock::now() -
            std::chrono::duration_cast<std::chrono::system_clock::duration>(now - db.HeldSince()));
        std::tm local{};
        localtime_r(&since, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
        const std::string holder = db.Holder();
        const std::string why =
            db.OthersHold() ? (holder.empty() ? std::string("another program") : holder) +
                                  " holds a read of the database; it is written back once that read ends"
            : db.CatchingUp() ? std::string("the disk is full, so the file cannot grow to take it; it is written"
                                            " back once there is room")
                              : std::string("it could not be written into the file; it is tried again");
        notice_(wal + " has not been written into the file since " + stamp + " (" + megabytes() + ", " +
                std::to_string(db.Uncheckpointed()) + " rows answered since): " + why);
        return;
    }
    if (open.JournalTold == TClock::time_point{} || db.Uncheckpointed() > 0) return;
    open.JournalTold = {};
    db.Checkpoint(true); // emptied, unless another program still has the database open
    notice_(wal + " is written into the file again (" + megabytes() + " now)");
}

bool THistStore::CheckClosed(const std::string& path, const std::vector<std::pair<long long, long long>>& identities,
                             std::string& found) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    long long missing = 0;
    std::string problem;
    // Read and write, as SQLite then removes the -wal it opens once it closes.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        found = "cannot be read to check it (" + std::string(db ? sqlite3_errmsg(db) : "out of memory") + ")";
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM history WHERE run = ?1 AND seq = ?2", -1, &statement, nullptr) ==
        SQLITE_OK) {
        for (const auto& [run, seq] : identities) {
            sqlite3_reset(statement);
            sqlite3_bind_int64(statement, 1, run);
            sqlite3_bind_int64(statement, 2, seq);
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) ++missing;
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                problem = sqlite3_errmsg(db);
                break;
            }
        }
    } else {
        problem = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    std::string check;
    if (problem.empty()) {
        statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            check = text ? reinterpret_cast<const char*>(text) : "";
        } else {
            check = sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    if (problem.empty() && missing == 0 && check == "ok") return true;
    if (!problem.empty())
        found = "its rows cannot be read to check them (" + problem + ")";
    else if (missing > 0)
        found = std::to_string(missing) + " of the " + std::to_string(identities.size()) +
                " rows it was given last are not in it";
    if (problem.empty() && check != "ok")
        found += (found.empty() ? "" : "; ") + std::string("it fails SQLite's integrity check (") + check + ")";
    return false;
}

void THistStore::FollowAll(bool skipRecent) {
    // A database looked at before a batch a moment ago is not looked at
    // again in the loop's turn that follows the batch.
    const TClock::time_point now = TClock::now();
    std::vector<std::string> folders;
    for (const auto& entry : databases_)
        if (!skipRecent || now - entry.second.Looked >= kLookAgainAfter) folders.push_back(entry.first);
    for (const std::string& folder : folders) {
        std::string error;
        Follow(folder, error);
    }
}

void THistStore::Notice(const std::string& line) {
    if (line == lastNotice_) return;
    lastNotice_ = line;
    notice_(line);
}

bool THistStore::Resolve(const std::string& folder, std::string& resolved, std::string& error) const {
    if (folder.empty()) {
        error = "no folder given";
        return false;
    }
    resolved = RealPath(folder);
    struct stat st {};
    if (resolved.empty() || ::stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "no such folder: " + folder;
        return false;
    }
    const bool under =
        !root_.empty() && (resolved == root_ || root_ == "/" ||
                           (resolved.size() > root_.size() && resolved.compare(0, root_.size(), root_) == 0 &&
                            resolved[root_.size()] == '/'));
    if (!under) {
        error = "folder " + folder + " lies outside the service's root " + root_;
        return false;
    }
    return true;
}

THistDatabase* THistStore::Get(const std::string& resolved, std::string& error) {
    const TClock::time_point now = TClock::now();
    if (databases_.count(resolved) > 0 && !Follow(resolved, error)) {
        failing_ = true;
        return nullptr;
    }
    auto found = databases_.find(resolved);
    if (found == databases_.end()) {
        if (databases_.size() >= kMaxOpen) {
            auto oldest = databases_.begin();
            for (auto it = databases_.begin(); it != databases_.end(); ++it)
                if (it->second.Used < oldest->second.Used) oldest = it;
            databases_.erase(oldest);
        }
        // The first opening in this run also takes what an earlier run kept.
        const bool first = locks_.count(resolved) == 0;
        if (!LockFolder(resolved, error)) return nullptr;
        LoadNews(resolved);
        auto db = std::make_unique<THistDatabase>();
        if (pending_.count(resolved) > 0) db->SetRepairWaits(true);
        if (const auto fence = fences_.find(resolved); fence != fences_.end()) {
            db->AdoptFence(fence->second);
            fences_.erase(fence);
        }
        std::string notice;
        if (!db->Open(resolved, error, notice)) {
            Notice("cannot open the history: " + error);
            return nullptr;
        }
        openedAny_ = true;
        const std::string aside = db->AsideAtOpen();
        found = databases_.emplace(resolved, TOpen{std::move(db), now, now, true}).first;
        if (!aside.empty())
            Salvaged(resolved, notice, aside);
        else if (found->second.Db->NoticeIsNews())
            Tell(resolved, notice);
        else if (!notice.empty())
            notice_(notice);
        // A file set aside at opening is rebuilt from the copies kept too.
        if (!found->second.Db->RepairWaits()) TakeKept(resolved, first || !aside.empty());
        found = databases_.find(resolved);
        if (found == databases_.end()) return nullptr;
    }
    found->second.Used = now;
    return found->second.Db.get();
}

bool THistStore::Follow(const std::string& resolved, std::string& error) {
    auto found = databases_.find(resolved);
    if (found == databases_.end()) return true;
    THistDatabase& db = *found->second.Db;
    if (const auto pending = pending_.find(resolved); pending != pending_.end()) {
        // A repair that waited: done once no other process holds the database.
        const auto [what, overwritten] = pending->second;
        found->second.Looked = TClock::now();
        if (RepairWaits(resolved, what, error, overwritten)) return false;
        pending_.erase(resolved);
        waitTold_.erase(resolved);
        return RewriteAfterWal(resolved, what, error, overwritten);
    }
    // A second look only when the main file left while the first looked at
    // its companions (a program deleting the files one by one).
    for (int look = 0;; ++look) {
        found->second.Looked = TClock::now();
        std::string what;
        const bool wasAway = db.Away();
        switch (db.LookAtFiles(what)) {
        case THistFiles::Intact:
            if (wasAway && !db.Away()) {
                found->second.AwayFromRowid = -1;
                Tell(resolved, db.Path() + " is back at its path");
            }
            return true;
        case THistFiles::MovedAway:
            // Followed: written into where it is now; its journal goes into it
            // at once, so a file started at the path after a restart finds none.
            db.Checkpoint(true);
            found->second.AwayFromRowid = db.LastRowid();
            Tell(resolved, what);
            return true;
        case THistFiles::Deleted: {
            // The user's choice; what it held is told.
            const long long rows = db.RowCount();
            db.Close();
            databases_.erase(found);
            Tell(resolved, what + " with the " + std::to_string(rows) +
                               " rows it held; a new file is started with the next batch");
            return true;
        }
        case THistFiles::Replaced:
            return TakeReplaced(resolved, what, error);
        case THistFiles::WalDamaged:
            // Before anything else may write the main file: another program
            // closing the database last writes the frames its shared memory
            // still names from the emptied -wal over it.
            KeepCopy(resolved, db);
            if (RepairWaits(resolved, what, error, false)) return false;
            return RewriteAfterWal(resolved, what, error, false);
        case THistFiles::RowsGone:
            return RewriteRows(resolved, what, error);
        case THistFiles::Overwritten: {
            // A copy still being written (cp writes a large file for seconds)
            // is taken once it has been left alone for a moment; the batch
            // waits with the engine meanwhile.
            if (WrittenWithin(db.Path(), kLeftAlone)) {
                error = what + "; it is still being written, so the batch is not stored now";
                Notice(error);
                return false;
            }
            if (RepairWaits(resolved, what, error, true)) return false;
            return RewriteAfterWal(resolved, what, error, true);
        }
        case THistFiles::CompanionGone: {
            // The open handle still reads the deleted journal: its rows go into
            // the main file before anything else is stored or answered.
            const std::string path = db.Path();
            if (!db.WriteBack(error)) {
                error = what + "; " + error;
                Notice(error);
                return false;
            }
            if (!db.Away() && !db.StillAtPath()) {
                // The file was at its path when this look began and left it
                // since: the rows went into it, and the next look tells what
                // became of it.
                if (look == 0) continue;
                error = path + " keeps changing while it is looked at; the batch is not stored now";
                Notice(error);
                return false;
            }
            db.Close();
            notice_(what + "; every row it held is written into " + path + ", which is opened anew");
            databases_.erase(found);
            return true;
        }
        case THistFiles::Damaged: {
            std::string repaired;
            if (db.RepairHeader(repaired)) {
                Tell(resolved, db.Path() + " " + repaired);
                return true;
            }
            Replace(resolved, what);
            return true;
        }
        case THistFiles::CheckAsked:
            Replace(resolved, what);
            return true;
        }
        return true;
    }
}

void THistStore::Tell(const std::string& resolved, const std::string& line) {
    notice_(line);
    LoadNews(resolved);
    std::string& news = news_[resolved];
    news = news.empty() ? line : news + "; " + line;
    // On disk beside the file until an answer carried it: a restart keeps it.
    const std::string path = HistFolderPrefix(resolved) + HistNewsName;
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written =
        ::write(fd, news.data(), news.size()) == static_cast<ssize_t>(news.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

void THistStore::LoadNews(const std::string& resolved) {
    if (news_.count(resolved) > 0) return;
    std::string& news = news_[resolved];
    if (std::FILE* file = std::fopen((HistFolderPrefix(resolved) + HistNewsName).c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            news.append(buffer, got);
        std::fclose(file);
    }
}

bool THistStore::TakeReplaced(const std::string& resolved, const std::string& what, std::string& error) {
    // The rows the open file holds that the new one lacks go into the new
    // one: those answered since the open one left the path, and those newer
    // than the new one's newest (a copy of older days put back).
    auto found = databases_.find(resolved);
    THistDatabase& db = *found->second.Db;
    const long long afterRowid = found->second.AwayFromRowid >= 0 ? found->second.AwayFromRowid
                                                                   : db.LastRowid();
    const bool named = db.StillNamed();
    if (!db.Checkpoint(true)) {
        error = what + "; its journal cannot be written into it now, so it is kept open";
        Notice(error);
        return false;
    }
    // The open file is read through a descriptor of this process (it may
    // have no name), as it is once closed: its journal is in it.
    const int keep = ::dup(db.Descriptor());
    // Its journal (empty now) stays at the path rather than being removed:
    // the -wal there may be the new file's own.
    int persist = 1;
    sqlite3_file_control(db.Handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    db.Close();
    databases_.erase(found);
    std::string ignored;
    THistDatabase* now = Get(resolved, ignored);
    if (!now || keep < 0) {
        if (keep >= 0) ::close(keep);
        error = what + "; " + (now ? "cannot read the file before it" : ignored);
        Notice(error);
        return false;
    }
    // Read where it is now; one without a name is first kept beside the new
    // one (SQLite opens files by name).
    std::string source, kept, problem;
    char link[4096];
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(keep)).c_str(), link, sizeof link - 1);
    if (named && length > 0) source.assign(link, static_cast<size_t>(length));
    if (source.empty() || source.ends_with(" (deleted)")) {
        kept = HistAsidePath(HistFolderPrefix(resolved) + HistDatabaseName, "replaced");
        source = HistCopyOpenFile(keep, kept, problem) ? kept : std::string();
    }
    ::close(keep);
    const std::int64_t newest = HistIntOf(now->Handle(), "SELECT coalesce(max(utc), -1) FROM history");
    long long copied = 0;
    THistWalk walk;
    if (source.empty())
        walk.Error = problem;
    else
        walk = CopyMissingRows("file:" + source + "?immutable=1", now->Handle(), newest < 0 ? INT64_MIN : newest,
                               newest < 0 ? 0 : afterRowid, copied);
    std::string line = what + "; " + std::to_string(copied) +
                       " rows answered into the file before it that it lacked are copied into it";
    if (!kept.empty() && !source.empty())
        line += " (that file is kept as " + kept + ")";
    else if (!source.empty())
        line += " (that file keeps every row as " + source + ")";
    if (!walk.Error.empty()) line += "; " + walk.Error;
    Tell(resolved, line);
    return true;
}

bool THistStore::RewriteAfterWal(const std::string& resolved, const std::string& what, std::string& error,
                                 bool overwritten) {
    // The -wal lost frames of answered rows, or holds others: the file is
    // opened anew from its main file, and the rows answered since the last
    // checkpoint are written again from memory. A main file written over
    // in place (an older copy of it) is given the rows stored last too,
    // in it before or not.
    auto found = databases_.find(resolved);
    THistDatabase& db = *found->second.Db;
    const long long checkpointed = db.CheckpointedRowid();
    std::string aside;
    int fence = -1;
    if (!db.CloseDamagedWal(aside, error, fence)) {
        if (fence >= 0) ::close(fence); // SQLite's handle is closed: no lock of its own is dropped
        // Another program opened it meanwhile: the file is opened again as
        // it is (nothing was touched) and the repair waits.
        error = what + "; " + error + "; the repair waits until no other program holds the database, and the"
                                      " batches wait with the engine meanwhile";
        Notice(error);
        std::vector<THistRow> held, recent;
        long long dropped = 0, recentFirst = 0;
        db.TakeHeld(held, dropped);
        db.TakeRecent(recent, recentFirst);
        databases_.erase(found);
        pending_[resolved] = {what, overwritten};
        std::string ignored;
        if (THistDatabase* again = Get(resolved, ignored))
            again->KeepRows(std::move(held), dropped, std::move(recent), recentFirst, checkpointed);
        return false;
    }
    if (fence >= 0) fences_[resolved] = fence;
    std::vector<THistRow> held, recent;
    long long dropped = 0, recentFirst = 0;
    db.TakeHeld(held, dropped);
    db.TakeRecent(recent, recentFirst);
    databases_.erase(found);
    const bool fromRecent = overwritten && recent.size() > held.size() + static_cast<std::size_t>(dropped);
    if (fromRecent) {
        held = std::move(recent);
        dropped = 0;
    }
    const long long lostBefore = lost_;
    THistDatabase* now = Get(resolved, error);
    const long long restoredLast = now ? now->LastRowid() : 0;
    int stored = 0;
    if (!now || !now->Insert(held, error, &stored, true) || !now->Checkpoint(true)) {
        const std::string line = what + "; the " + std::to_string(held.size() + dropped) +
                                 " rows answered since its last checkpoint cannot be written again (" +
                                 error + ")";
        Tell(resolved, line);
        lost_ += static_cast<long long>(held.size()) + dropped;
        error = line;
        return false;
    }
    std::string line = what + "; the " + std::to_string(held.size()) +
                       (fromRecent ? " rows stored last" : " rows answered since the file's last checkpoint") +
                       " are written again (" + std::to_string(stored) + " were missing)";
    if (dropped > 0) line += "; " + std::to_string(dropped) + " rows answered before them are lost";
    lost_ += dropped;
    if (overwritten) {
        // The file put in its place is an older state of it (its rowids the
        // first of the file's): the rows after its last and before those
        // written again cannot be given back.
        const long long before = fromRecent ? recentFirst - 1 : checkpointed;
        const long long lost = before > restoredLast ? before - restoredLast : 0;
        lost_ += lost;
        line += lost > 0 ? "; " + std::to_string(lost) +
                               " rows answered before them are not in the file put in its place and cannot be"
                               " given back (lost)"
                         : "; it lacks no row answered before them";
    }
    // The whole check after every repair: a checkpoint cut short, or one
    // another program made from the emptied journal, may have left pages of
    // two states in the main file (rows twice, index entries missing).
    Tell(resolved, line);
    if (!CheckAfterRepair(resolved, "after a repair of its journal", held, error)) return false;
    if (!aside.empty() && lost_ == lostBefore) {
        // Every row it held is in the file again: nothing to keep.
        ::unlink(aside.c_str());
        aside.clear();
    }
    if (!aside.empty())
        Tell(resolved, HistFolderPrefix(resolved) + HistDatabaseName + ": what its -wal held is kept as " + aside);
    return true;
}

bool THistStore::RepairWaits(const std::string& resolved, const std::string& what, std::string& error,
                             bool overwritten) {
    // Its journal is only touched while no other process holds the
    // database; meanwhile nothing is written (the batches wait with the
    // engine) and nothing goes from the -wal into the file.
    THistDatabase& db = *databases_.at(resolved).Db;
    if (db.JournalFrames() == 0 || !db.OthersHold()) return false;
    db.SetRepairWaits(true);
    pending_[resolved] = {what, overwritten};
    const std::string holder = db.Holder();
    error = what + "; another program holds the database (" +
            (holder.empty() ? std::string("a reader, the sqlite3 tool, a backup") : holder) +
            "), so the repair waits until it lets go, and the batches wait with the engine meanwhile";
    // Told once, and again every kRepairToldAgain while it waits.
    TWaitTold& told = waitTold_[resolved];
    const TClock::time_point now = TClock::now();
    if (told.Since == TClock::time_point{}) {
        told.Since = told.Last = now;
        Notice(error);
    } else if (now - told.Last >= kRepairToldAgain) {
        told.Last = now;
        const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - told.Since).count();
        notice_(error + "; it has waited " + std::to_string(minutes) + " minutes, " +
                std::to_string(told.Refused) + " batches refused meanwhile");
    }
    return true;
}

bool THistStore::RewriteRows(const std::string& resolved, const std::string& what, std::string& error) {
    // Written through SQLite, so the file is sound as it is: the rows the
    // service stored that it lacks are written again from memory, those
    // before them counted.
    THistDatabase& db = *databases_.at(resolved).Db;
    const long long checkpointed = db.CheckpointedRowid();
    const long long restoredLast = db.LastRowid();
    std::vector<THistRow> held, recent;
    long long dropped = 0, recentFirst = 0;
    db.TakeHeld(held, dropped);
    db.TakeRecent(recent, recentFirst);
    const bool fromRecent = recent.size() > held.size() + static_cast<std::size_t>(dropped);
    if (fromRecent) {
        held = std::move(recent);
        dropped = 0;
    }
    int stored = 0;
    if (!db.Insert(held, error, &stored, true)) {
        const std::string line = what + "; the " + std::to_string(held.size() + dropped) +
                                 " rows it lacks cannot be written again now (" + error + ")";
        db.KeepRows(std::move(held), dropped, {}, 0, checkpointed);
        error = line;
        Notice(line);
        return false;
    }
    db.Checkpoint(false);
    const long long before = fromRecent ? recentFirst - 1 : checkpointed;
    const long long lost = dropped + (before > restoredLast ? before - restoredLast : 0);
    lost_ += lost;
    std::string line = what + "; the " + std::to_string(held.size()) +
                       (fromRecent ? " rows stored last" : " rows answered since the file's last checkpoint") +
                       " are written again (" + std::to_string(stored) + " were missing)";
    line += lost > 0 ? "; " + std::to_string(lost) +
                           " rows answered before them are not in the file and cannot be given back (lost)"
                     : "; it lacks no row answered before them";
    Tell(resolved, line);
    return CheckAfterRepair(resolved, "after another program wrote it", held, error);
}

void THistStore::Replace(const std::string& resolved, const std::string& what) {
    auto found = databases_.find(resolved);
    std::string error, aside;
    if (found != databases_.end()) {
        aside = found->second.Db->SetAside(error);
        databases_.erase(found);
    }
    ::unlink((HistFolderPrefix(resolved) + HistCheckMarkName).c_str());
    if (aside.empty()) {
        Tell(resolved, what + "; " + error);
        return;
    }
    std::string ignored;
    if (!Get(resolved, ignored)) return; // named by Get
    Salvaged(resolved, what + "; kept as " + aside + ", a new file is started", aside);
    TakeKept(resolved, true);
}

void THistStore::Salvaged(const std::string& resolved, const std::string& what, const std::string& aside) {
    const THistWalk walk = SalvageHistRows(aside, databases_.at(resolved).Db->Handle());
    std::string line = what + " with the " + std::to_string(walk.Read) + " rows that could still be read";
    if (!walk.Skipped.empty()) line += "; not readable: " + walk.Skipped;
    if (walk.Refused > 0)
        line += "; " + std::to_string(walk.Refused) +
                " rows that cannot be read as rows (a NUL in a text, run 0) left out";
    if (walk.Twice > 0)
        line += "; " + std::to_string(walk.Twice) + " rows stored twice in it (the same run and number) copied once";
    if (!walk.Error.empty()) line += "; " + walk.Error;
    Tell(resolved, line);
}

bool THistStore::ResolveAndGet(const std::string& folder, std::string& resolved, std::string& error) {
    return Resolve(folder, resolved, error) && Get(resolved, error);
}

bool THistStore::Open(const std::string& folder, std::string& error) {
    std::string resolved;
    return ResolveAndGet(folder, resolved, error);
}

bool THistStore::OpenDb(const std::string& folder, std::string& error) {
    std::string resolved;
    if (!ResolveAndGet(folder, resolved, error)) return false;
    default_ = resolved;
    return true;
}

std::string THistStore::NewsFor(const std::string& resolved) {
    // Kept until an answer carries it to a caller still there: one that
    // gave up waiting (and closed) reads no answer.
    LoadNews(resolved);
    auto found = news_.find(resolved);
    const std::string line = found->second;
    if (line.empty()) return {};
    if (!CallerGone || !CallerGone()) {
        found->second.clear();
        ::unlink((HistFolderPrefix(resolved) + HistNewsName).c_str());
    }
    return line;
}

bool THistStore::Write(const std::string& folder, const std::vector<THistRow>& rows, std::string& error,
                       int* stored, std::string* news) {
    if (stored) *stored = 0;
    std::string resolved = default_;
    if (!folder.empty() && !Resolve(folder, resolved, error)) return false;
    if (resolved.empty()) {
        error = "no database open (call opendb first)";
        return false;
    }
    THistDatabase* db = Get(resolved, error);
    if (!db) {
        if (pending_.count(resolved) > 0) ++waitTold_[resolved].Refused;
        failing_ = true;
        return false;
    }
    int added = 0;
    if (stored == nullptr) stored = &added;
    if (!RoomForJournal(*db, rows.size(), error)) {
        error = "cannot write " + HistFolderPrefix(resolved) + HistDatabaseName + ": " + error;
        failing_ = true;
        Notice(error);
        return false;
    }
    bool inserted = db->Insert(rows, error, stored);
    if (!inserted && db->RowsGonePending()) {
        // Another program restored the file between the look and the batch.
        db = Follow(resolved, error) ? Get(resolved, error) : nullptr;
        inserted = db && db->Insert(rows, error, stored);
    }
    if (!inserted && db && db->FoundDamaged()) {
        // Kept aside, a new file with what could be read, and the batch in it.
        Replace(resolved, HistFolderPrefix(resolved) + HistDatabaseName + " is damaged (" + error + ")");
        db = Get(resolved, error);
        inserted = db && db->Insert(rows, error, stored);
    }
    if (!inserted) {
        error = "cannot write " + HistFolderPrefix(resolved) + HistDatabaseName + ": " + error;
        failing_ = true;
        // A full disk keeps the file open: its journal went into it and it
        // catches up batch by batch once there is room.
        if (!(db && db->FoundFull())) databases_.erase(resolved);
        Notice(error);
        return false;
    }
    if (news) *news = NewsFor(resolved);
    if (*stored < static_cast<int>(rows.size()))
        notice_(std::to_string(rows.size() - *stored) +
                " rows of a batch were stored before (sent again); left out");
    if (failing_) {
        failing_ = false;
        lastNotice_.clear();
        notice_("the history is written again");
    }
    return true;
}

bool THistStore::Upkeep(TClock::time_point now) {
    // Every file of every open database, once a turn: a journal deleted
    // between batches is written back at once.
    FollowAll(true);
    for (auto& [folder, open] : databases_) {
        // Answered rows reach the main file within about a second of a
        // quiet moment (and at 1,000 frames, Insert); under a steady load
        // the -wal's watch and the rows held cover them.
        // Under a steady load, every CheckpointEvery whatever the rate.
        if (open.Db->RepairWaits()) continue; // nothing written until the repair is done
        const bool quiet = now - open.Used >= kCheckpointAfter;
        if (open.Db->Uncheckpointed() > 0 && (quiet || now - open.Db->HeldSince() >= CheckpointEvery))
            open.Db->Checkpoint(false); // passive: a reader never holds the service up
        // A file renamed away has its journal emptied when it is quiet.
        if (open.Db->Away() && open.Db->WalUsed() && quiet) open.Db->Checkpoint(true);
        WatchJournal(folder, open, now);
        if (now >= open.NextPrune) {
            open.UpkeepDue = true;
            open.NextPrune = now + kPruneInterval;
        }
        if (!open.UpkeepDue) continue;
        const std::int64_t keepFrom =
            keepDays_ > 0 ? UtcNow() - static_cast<std::int64_t>(keepDays_) * 86400 : 0;
        std::string error;
        bool more = false;
        if (!open.Checking) {
            more = open.Db->Upkeep(keepFrom, kUpkeepRows, error);
            if (!more && error.empty()) {
                // The day's check, after the pruning: every page read in steps.
                open.Checking = true;
                open.Db->StartCheck();
            }
        }
        if (open.Checking && error.empty()) more = open.Db->CheckStep(kCheckEntries, error);
        if (more) return true;
        if (!error.empty()) {
            const std::string line = HistFolderPrefix(folder) + HistDatabaseName;
            if (open.Db->FoundDamaged()) {
                const std::string resolved = folder;
                Replace(resolved, line + " is damaged (upkeep: " + error + ")");
                return true;
            }
            Notice("upkeep of " + line + ": " + error);
        }
        open.UpkeepDue = false;
        open.Checking = false;
    }
    return false;
}

bool THistStore::RoomForJournal(THistDatabase& db, std::size_t rows, std::string& error) {
    // Only while another program's read keeps the journal from the file.
    if (db.Uncheckpointed() == 0 || !db.OthersHold()) return true;
    struct statvfs disk {};
    if (::statvfs(db.Folder().empty() ? "." : db.Folder().c_str(), &disk) != 0) return true;
    const long long room = static_cast<long long>(disk.f_bavail) * static_cast<long long>(disk.f_frsize);
    const long long journal = std::max(0LL, db.JournalSize());
    // What the batch adds to the -wal at most (its rows, their three
    // indexes, a page each of the trees' upper levels), and what writing the
    // journal back may add to the main file: at most the journal itself.
    const long long batch = static_cast<long long>(rows) * kJournalBytesPerRow + kJournalBatchPages;
    if (room - batch >= journal + kRoomKept) return true;
    const auto megabytes = [](long long bytes) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
        return std::string(text);
    };
    const std::string holder = db.Holder();
    error = "the disk has " + megabytes(room) + " free and the -wal holds " + megabytes(journal) + ", which " +
            (holder.empty() ? std::string("another program") : holder) +
            "'s read keeps from the file: the room left is kept for writing it back once that read ends,"
            " and the batches wait with the engine meanwhile";
    return false;
}
