#include "engine/hist/HistStore.h"

#include "engine/hist/HistSalvage.h"
#include "engine/hist/HistSchema.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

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
        if (found != databases_.end() && found->second.Db->Overwritten(problem))
            RewriteAfterWal(folder, found->second.Db->Path() + " " + problem, error, true);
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
        if (!db.Close()) {
            all = false;
            lines.push_back(path + ": the journal with the " + std::to_string(rows) +
                            " rows answered since its last checkpoint could not be written into it (they stay"
                            " in its -wal)");
        } else if (!atPath) {
            all = false;
            lines.push_back(path + ": the file the rows went into is no longer at the path (" + where + ")");
        } else if (away) {
            lines.push_back(path + " was renamed away: its rows are in " + where);
        }
    }
    databases_.clear();
    if (lost_ > 0) {
        all = false;
        lines.push_back(std::to_string(lost_) + " rows answered in this run were lost (each told when it was found)");
    }
    what.clear();
    for (const std::string& line : lines)
        what += (what.empty() ? "" : "; ") + line;
    return all;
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
        LoadNews(resolved);
        auto db = std::make_unique<THistDatabase>();
        std::string notice;
        if (!db->Open(resolved, error, notice)) {
            Notice("cannot open the history: " + error);
            return nullptr;
        }
        const std::string aside = db->AsideAtOpen();
        found = databases_.emplace(resolved, TOpen{std::move(db), now, now, true}).first;
        if (!aside.empty())
            Salvaged(resolved, notice, aside);
        else if (found->second.Db->NoticeIsNews())
            Tell(resolved, notice);
        else if (!notice.empty())
            notice_(notice);
    }
    found->second.Used = now;
    return found->second.Db.get();
}

bool THistStore::Follow(const std::string& resolved, std::string& error) {
    auto found = databases_.find(resolved);
    if (found == databases_.end()) return true;
    THistDatabase& db = *found->second.Db;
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
            return RewriteAfterWal(resolved, what, error, false);
        case THistFiles::Overwritten: {
            // A copy still being written (cp writes a large file for seconds)
            // is taken once it has been left alone for a moment; the batch
            // waits with the engine meanwhile.
            if (WrittenWithin(db.Path(), kLeftAlone)) {
                error = what + "; it is still being written, so the batch is not stored now";
                Notice(error);
                return false;
            }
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
    if (!db.CloseDamagedWal(aside, error)) {
        error = what + "; " + error;
        Notice(error);
        databases_.erase(found);
        return false;
    }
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
    if (!aside.empty()) line += "; what it held is kept as " + aside;
    Tell(resolved, line);
    return true;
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
}

void THistStore::Salvaged(const std::string& resolved, const std::string& what, const std::string& aside) {
    const THistWalk walk = SalvageHistRows(aside, databases_.at(resolved).Db->Handle());
    std::string line = what + " with the " + std::to_string(walk.Read) + " rows that could still be read";
    if (!walk.Skipped.empty()) line += "; not readable: " + walk.Skipped;
    if (walk.Refused > 0)
        line += "; " + std::to_string(walk.Refused) +
                " rows that cannot be read as rows (a NUL in a text, run 0) left out";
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
        failing_ = true;
        return false;
    }
    int added = 0;
    if (stored == nullptr) stored = &added;
    bool inserted = db->Insert(rows, error, stored);
    if (!inserted && db->FoundDamaged()) {
        // Kept aside, a new file with what could be read, and the batch in it.
        Replace(resolved, HistFolderPrefix(resolved) + HistDatabaseName + " is damaged (" + error + ")");
        db = Get(resolved, error);
        inserted = db && db->Insert(rows, error, stored);
    }
    if (!inserted) {
        error = "cannot write " + HistFolderPrefix(resolved) + HistDatabaseName + ": " + error;
        failing_ = true;
        databases_.erase(resolved);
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
        const bool quiet = now - open.Used >= kCheckpointAfter;
        if (open.Db->Uncheckpointed() > 0 && (quiet || now - open.Db->HeldSince() >= CheckpointEvery))
            open.Db->Checkpoint(false); // passive: a reader never holds the service up
        // A file renamed away has its journal emptied when it is quiet.
        if (open.Db->Away() && open.Db->WalUsed() && quiet) open.Db->Checkpoint(true);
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
