// THistDatabase: opening the file (its check, its schema, a journal left
// without its file), closing it, and the helpers of the folder's files.

#include "engine/hist/HistDatabase.h"
#include "engine/hist/HistDatabaseParts.h"

#include "engine/hist/HistSchema.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>

using namespace histdb;

namespace {

// What SQLite leaves of the -wal once its frames are in the main file (the
// journal's size under a long read is not kept after it).
constexpr long long kJournalSizeLimit = 1 << 20;

// "ok" from SQLite's whole check (every page, and the indexes against the
// table), or SQLITE_CORRUPT with the first problem.
int WholeCheck(sqlite3* db, std::string& error) {
    return HistCheck(db, "PRAGMA integrity_check(1)", error);
}

// A -wal or -shm left behind that this process cannot write (an earlier run
// under another mask, a copy): made owner-writable when it is ours, else the
// reason it cannot be used.
bool MakeCompanionWritable(const std::string& path, std::string& error, std::string& notice) {
    if (!Exists(path) || ::access(path.c_str(), R_OK | W_OK) == 0) return true;
    if (::chmod(path.c_str(), 0600) == 0 && ::access(path.c_str(), R_OK | W_OK) == 0) {
        notice = path + " could not be written; made owner-writable";
        return true;
    }
    error = path + " cannot be written (" + std::strerror(errno) +
            "); remove it while no program uses the database";
    return false;
}

// RepairedHeader on a file no connection of this process has open; what:
// what was done.
bool RepairHeaderOfFile(const std::string& path, std::string& what) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char header[100] = {};
    struct stat st {};
    bool repaired = false;
    if (::fstat(fd, &st) == 0 && st.st_size >= 512 && ::pread(fd, header, sizeof header, 0) == 100 &&
        RepairedHeader(header, 0, false) && st.st_size % (header[17] == 1 ? 65536 : (header[16] << 8)) == 0) {
        repaired = ::pwrite(fd, header, 24, 0) == 24 && ::fsync(fd) == 0;
        if (repaired)
            what = "had its header overwritten; its constant part is written back (the rest of it reads)";
    }
    ::close(fd);
    return repaired;
}

// The mark a followed file left beside the path: its device, inode and name.
bool ReadAwayMark(const std::string& mark, dev_t& device, ino_t& inode, std::string& name) {
    std::FILE* file = std::fopen(mark.c_str(), "r");
    if (!file) return false;
    unsigned long long dev = 0, ino = 0;
    char line[4096] = {};
    const bool read = std::fscanf(file, "%llu %llu\n", &dev, &ino) == 2 && std::fgets(line, sizeof line, file);
    std::fclose(file);
    if (!read) return false;
    name = line;
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    device = static_cast<dev_t>(dev);
    inode = static_cast<ino_t>(ino);
    return !name.empty();
}

// Rows on the table pages a -wal holds (the last version of each page a
// frame of its current salts gives): at most what it holds beyond its file.
long long RowsOnJournalPages(const std::string& wal, long long& frames) {
    frames = 0;
    const int fd = ::open(wal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    unsigned char header[32] = {};
    const auto big = [](const unsigned char* at) {
        return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) | (std::uint32_t(at[2]) << 8) | at[3];
    };
    std::map<std::uint32_t, long long> cells;
    if (::pread(fd, header, sizeof header, 0) == 32) {
        const std::uint32_t page = big(header + 8);
        if (page >= 512 && page <= 65536 && (page & (page - 1)) == 0) {
            std::vector<unsigned char> frame(24 + page);
            for (off_t at = 32; ::pread(fd, frame.data(), frame.size(), at) == static_cast<ssize_t>(frame.size());
                 at += static_cast<off_t>(frame.size())) {
                if (std::memcmp(frame.data() + 8, header + 16, 8) != 0) break; // salts of an earlier round
                ++frames;
                const std::uint32_t number = big(frame.data());
                const unsigned char* body = frame.data() + 24 + (number == 1 ? 100 : 0);
                cells[number] = body[0] == 0x0d ? ((body[3] << 8) | body[4]) : 0;
            }
        }
    }
    ::close(fd);
    long long rows = 0;
    for (const auto& [number, count] : cells)
        if (number != 1) rows += count;
    return rows;
}

} // namespace

std::string HistAsidePath(const std::string& path, const std::string& why) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = path + "." + why + "-" + stamp;
    for (int n = 2; Exists(aside) || Exists(aside + "-wal"); ++n)
        aside = path + "." + why + "-" + stamp + "-" + std::to_string(n);
    return aside;
}

bool HistCopyOpenFile(int fd, const std::string& to, std::string& error) {
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        error = "cannot create " + to + ": " + std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    off_t at = 0;
    bool done = true;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got == 0) break;
        if (got < 0 || ::write(out, buffer, static_cast<size_t>(got)) != got) {
            error = "cannot copy into " + to + ": " + std::strerror(errno);
            done = false;
            break;
        }
        at += got;
    }
    if (done && ::fsync(out) != 0) {
        error = "cannot write " + to + ": " + std::strerror(errno);
        done = false;
    }
    ::close(out);
    if (!done) ::unlink(to.c_str());
    return done;
}

std::string HistFolderPrefix(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + '/';
}

std::int64_t UtcOfLocalSecond(std::int64_t localSecond) {
    const std::time_t asUtc = static_cast<std::time_t>(localSecond);
    std::tm tm{};
    gmtime_r(&asUtc, &tm);
    tm.tm_isdst = -1;
    const std::time_t utc = std::mktime(&tm);
    return utc == static_cast<std::time_t>(-1) ? localSecond : static_cast<std::int64_t>(utc);
}

THistDatabase::~THistDatabase() {
    Close();
    if (fence_ >= 0) ::close(fence_);
}

bool THistDatabase::Close(bool writeJournal) {
    const bool writing = insert_ != nullptr;
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    sqlite3_finalize(present_);
    present_ = nullptr;
    for (sqlite3_value*& key : checkKey_) {
        sqlite3_value_free(key);
        key = nullptr;
    }
    checkPart_ = -1;
    bool written = true;
    bool overwritten = false;
    if (db_ && writing) {
        // SQLite writes no journal into a file renamed away when it closes
        // it: the service does, whether the file is at its path or not.
        std::string problem;
        overwritten = Overwritten(problem);
        if (writeJournal && !overwritten && !repairWaits_) {
            int log = -1, done = -1;
            written = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, &log, &done) ==
                          SQLITE_OK &&
                      log == done;
        } else {
            written = false;
        }
        if (!written) {
            // Not copied into the file on closing either: it stays in the -wal.
            int off = 0;
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &off);
        }
    }
    const long long frames = overwritten && writeJournal && !away_ ? JournalFrames() : 0;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (shmFd_ >= 0) ::close(shmFd_); // after SQLite's: it drops this process's locks of the -shm
    shmFd_ = -1;
    if (frames > 0) {
        // Not left where the next opening would write it into the file put
        // in its place: emptied (a copy kept) when no other process holds
        // the database, else left to it.
        std::string aside, ignored;
        int fence = -1;
        EmptyJournal(path_, frames, aside, ignored, fence);
        if (fence >= 0) ::close(fence);
    }
    folder_.clear();
    path_.clear();
    held_.clear();
    heldDropped_ = 0;
    heldSince_ = {};
    recent_.clear();
    recentFirstRowid_ = 0;
    walFrames_ = 0;
    walUsed_ = false;
    away_ = false;
    checkpointed_ = {};
    commitSeen_.clear();
    rowsGone_.clear();
    lastRun_ = lastSeq_ = 0;
    return written;
}

bool THistDatabase::OpenFile(const std::string& path, bool create, std::string& error) {
    if (create && !Exists(path)) {
        // Created owner-only before SQLite opens it; its -wal and -shm files
        // take the same permissions.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            error = "cannot create " + path + ": " + std::strerror(errno);
            return false;
        }
        if (fd >= 0) ::close(fd);
    }
    const int flags = create ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = SqlError(db_, "cannot open " + path);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    sqlite3_extended_result_codes(db_, 1);
    if (create) {
        // The service checkpoints itself (Insert, Checkpoint), so it knows
        // which answered rows are in the main file.
        sqlite3_wal_autocheckpoint(db_, 0);
        sqlite3_wal_hook(
            db_,
            [](void* self, sqlite3*, const char*, int frames) {
                static_cast<THistDatabase*>(self)->walFrames_ = frames;
                return SQLITE_OK;
            },
            this);
    }
    return true;
}

bool THistDatabase::Prepare(std::string& error) {
    const int rc =
        sqlite3_prepare_v3(db_,
                           "INSERT OR IGNORE INTO history(local_seconds, utc, name, variable, kind, value,"
                           " number, text, source, run, seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, SQLITE_PREPARE_PERSISTENT, &insert_, nullptr);
    if (rc != SQLITE_OK) {
        error = SqlError(db_, "cannot prepare the insert");
        return false;
    }
    if (sqlite3_prepare_v3(db_,
                           "SELECT 1 FROM history WHERE name = ?1 AND local_seconds = ?2 AND run IS NULL"
                           " AND value = ?3 AND text = ?4 AND source = ?5 AND kind = ?6 LIMIT 1",
                           -1, SQLITE_PREPARE_PERSISTENT, &present_, nullptr) != SQLITE_OK) {
        error = SqlError(db_, "cannot prepare the look for a stored row");
        return false;
    }
    return true;
}

bool THistDatabase::Open(const std::string& folder, std::string& error, std::string& notice) {
    const bool opened = OpenAndCheck(folder, error, notice);
    if (fence_ >= 0) { // not taken over: SQLite's handle is closed, or its -shm is another file
        ::close(fence_);
        fence_ = -1;
    }
    return opened;
}

bool THistDatabase::OpenAndCheck(const std::string& folder, std::string& error, std::string& notice) {
    Close();
    notice.clear();
    noticeIsNews_ = false;
    asideAtOpen_.clear();
    damaged_ = false;
    fillDone_ = false;
    const std::string prefix = HistFolderPrefix(folder);
    struct stat st {};
    if (!prefix.empty() && (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        error = "no such folder: " + folder;
        return false;
    }
    const std::string path = prefix + HistDatabaseName;
    folder_ = folder;
    if (!AdoptLeftJournal(path, error, notice)) return false;
    // Checked whole before anything is said of it or written into it.
    bool checkFirst = true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const char* suffix : {"-wal", "-shm"})
            if (!MakeCompanionWritable(path + suffix, error, notice)) return false;
        if (Exists(path) && ::access(path.c_str(), R_OK | W_OK) != 0) {
            error = path + " is read-only (" + std::strerror(errno) + ")";
            return false;
        }
        const bool fresh = !Exists(path);
        if (!fresh) {
            std::string repaired;
            if (RepairHeaderOfFile(path, repaired)) {
                notice = (notice.empty() ? "" : notice + "; ") + path + " " + repaired;
                noticeIsNews_ = true;
            }
        }
        if (!OpenFile(path, true, error)) return false;
        if (sqlite3_db_readonly(db_, "main") == 1) {
            Close();
            error = path + " can only be read";
            return false;
        }
        std::string problem;
        int rc = SQLITE_OK;
        if (fresh) rc = ExecHistSql(db_, "PRAGMA auto_vacuum = INCREMENTAL", problem);
        if (rc == SQLITE_OK) rc = ExecHistSql(db_, "PRAGMA journal_mode = WAL", problem);
        if (rc == SQLITE_OK && checkFirst && !fresh) rc = WholeCheck(db_, problem);
        if (rc == SQLITE_OK) rc = ExecHistSql(db_, "PRAGMA synchronous = FULL", problem);
        if (rc == SQLITE_OK && !EnsureHistSchema(db_, problem)) rc = sqlite3_extended_errcode(db_);
        if (rc == SQLITE_OK) {
            if (!Prepare(error) || ::stat(path.c_str(), &st) != 0) {
                if (error.empty()) error = "cannot stat " + path + ": " + std::strerror(errno);
                Close();
                return false;
            }
            device_ = st.st_dev;
            inode_ = st.st_ino;
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat fst {};
            if (fd_ >= 0 && (::fstat(fd_, &fst) != 0 || fst.st_ino != inode_ || fst.st_dev != device_)) {
                ::close(fd_);
                fd_ = -1;
            }
            for (TCompanion& companion : companions_) {
                struct stat cst {};
                const bool there = ::stat((path + companion.Suffix).c_str(), &cst) == 0;
                companion.Device = there ? cst.st_dev : 0;
                companion.Inode = there ? cst.st_ino : 0;
            }
            ::chmod(path.c_str(), 0600);
            folder_ = folder;
            path_ = path;
            // What the -wal keeps of its size once its frames are in the file.
            const std::string limit = "PRAGMA journal_size_limit = " + std::to_string(kJournalSizeLimit);
            std::string ignored;
            ExecHistSql(db_, limit.c_str(), ignored);
            // The -shm, to see whether another process holds it: the lock
            // of an emptied journal's repair when it is that file (SQLite
            // holds it now as its own), else a descriptor of its own.
            struct stat shm {}, fenced {};
            if (fence_ >= 0 && ::fstat(fence_, &fenced) == 0 && ::stat((path + "-shm").c_str(), &shm) == 0 &&
                shm.st_dev == fenced.st_dev && shm.st_ino == fenced.st_ino) {
                shmFd_ = fence_;
                fence_ = -1;
            } else {
                shmFd_ = ::open((path + "-shm").c_str(), O_RDWR | O_CLOEXEC);
            }
            // A journal left by a run before (a kill) goes into the file at
            // once: what is in the -wal alone is what this run holds.
            if (!repairWaits_)
                sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            checkpointedRowid_ = LastRowid();
            NoteCheckpointed();
            NoteOwnWrite();
            commitSeen_ = seen_.Journal.substr(0, 48);
            return true;
        }
        Close();
        if (!Damaged(rc) || attempt > 0) {
            error = "cannot use " + path + ": " + problem;
            return false;
        }
        // Damaged: keep it (and its journal) aside and start a new one; the
        // store copies what can still be read into it.
        const std::string aside = HistAsidePath(path, "damaged");
        if (::rename(path.c_str(), aside.c_str()) != 0) {
            error = path + " is damaged (" + problem + ") and cannot be moved aside: " + std::strerror(errno);
            return false;
        }
        for (const char* suffix : {"-wal", "-shm"})
            if (Exists(path + suffix)) ::rename((path + suffix).c_str(), (aside + suffix).c_str());
        notice = path + " is damaged (" + problem + "); kept as " + aside + ", a new one is started";
        asideAtOpen_ = aside;
        checkFirst = false;
    }
    return false;
}

bool THistDatabase::AdoptLeftJournal(const std::string& path, std::string& error, std::string& notice) {
    // SQLite would drop a -wal beside an empty or missing main file, and
    // write one into a file at the path that is not its own.
    const std::string wal = path + "-wal";
    const std::string mark = HistFolderPrefix(folder_) + HistAwayMarkName;
    dev_t device = 0;
    ino_t inode = 0;
    std::string owner;
    const bool marked = ReadAwayMark(mark, device, inode, owner);
    struct stat walSt {}, mainSt {}, ownerSt {};
    const bool mainThere = ::stat(path.c_str(), &mainSt) == 0 && mainSt.st_size > 0;
    const bool mainIsOwner = mainThere && marked && mainSt.st_dev == device && mainSt.st_ino == inode;
    bool ownerFound = marked && !mainIsOwner && ::stat(owner.c_str(), &ownerSt) == 0 &&
                      ownerSt.st_dev == device && ownerSt.st_ino == inode;
    if (marked && !mainIsOwner && !ownerFound) {
        // Renamed on within the folder (an archive named again): found by its inode.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(HistFolderPrefix(folder_).empty()
                                                                          ? std::string(".")
                                                                          : HistFolderPrefix(folder_),
                                                                      ignored))
            if (::stat(entry.path().c_str(), &ownerSt) == 0 && ownerSt.st_dev == device &&
                ownerSt.st_ino == inode && S_ISREG(ownerSt.st_mode)) {
                owner = entry.path().string();
                ownerFound = true;
                break;
            }
    }
    const bool walLeft = ::stat(wal.c_str(), &walSt) == 0 && walSt.st_size > 0;
    if (!walLeft || (mainThere && (!marked || mainIsOwner))) {
        // Its own journal, or none: SQLite reads it. The mark of a file that
        // came back, or that took its journal before the end, is done with.
        if (marked && !mainIsOwner) {
            notice = path + (mainThere ? " is another file" : " is started anew") +
                     "; the file before it was renamed away to " + owner +
                     (ownerFound ? ", which holds every row answered into it" : " (not found there now)");
            noticeIsNews_ = true;
        }
        if (marked) ::unlink(mark.c_str());
        return true;
    }
    noticeIsNews_ = true;
    long long frames = 0;
    const long long onPages = RowsOnJournalPages(wal, frames);
    struct stat ownerWal {};
    if (ownerFound && !(::stat((owner + "-wal").c_str(), &ownerWal) == 0 && ownerWal.st_size > 0)) {
        // Written into the file it belongs to, where SQLite reads it.
        const auto rows = [](const std::string& uri) {
            sqlite3* db = nullptr;
            long long count = -1;
            const bool reading = uri.find("immutable") != std::string::npos;
            if (sqlite3_open_v2(uri.c_str(), &db,
                                (reading ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI,
                                nullptr) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 2000);
                count = HistIntOf(db, "SELECT count(*) FROM history");
                if (!reading)
                    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
            }
            sqlite3_close_v2(db);
            return count;
        };
        const long long before = rows("file:" + owner + "?immutable=1");
        ::unlink((owner + "-shm").c_str());
        if (::rename(wal.c_str(), (owner + "-wal").c_str()) == 0) {
            ::unlink((path + "-shm").c_str());
            const long long after = rows("file:" + owner);
            notice = wal + " was left by the file renamed away to " + owner + " (" + std::to_string(frames) +
                     " frames); written into it: " + std::to_string(after >= before ? after - before : 0) +
                     " rows it lacked, " + std::to_string(after) + " rows in it now; " + path +
                     " is started anew";
            ::unlink(mark.c_str());
            return true;
        }
    }
    const std::string aside = HistAsidePath(path, "journal");
    if (::rename(wal.c_str(), (aside + "-wal").c_str()) != 0) {
        error = wal + " was left without its file and cannot be kept aside: " + std::strerror(errno);
        return false;
    }
    ::unlink((path + "-shm").c_str());
    notice = wal + " was left without its file at the path (" + std::to_string(frames) + " frames, up to " +
             std::to_string(onPages) + " rows on its pages); kept as " + aside + "-wal" +
             (marked ? ", the journal of " + owner + " (renamed away, not found there now): put that file"
                                                      " beside it as " + aside + " to read them"
                     : ": its rows are read with its main file put beside it as " + aside) +
             "; " + path + " is started anew";
    if (marked) ::unlink(mark.c_str());
    return true;
}

bool THistDatabase::OpenForReading(const std::string& folder, std::string& error) {
    Close();
    const std::string path = HistFolderPrefix(folder) + HistDatabaseName;
    if (!Exists(path)) {
        error = "no history database: " + path;
        return false;
    }
    if (!OpenFile(path, false, error)) return false;
    // A file shorter than its header says is read as far as it goes.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    std::string problem;
    ExecHistSql(db_, "PRAGMA writable_schema = ON", problem);
    problem.clear();
    if (ExecHistSql(db_, "SELECT count(*) FROM sqlite_schema", problem) != SQLITE_OK) {
        error = "cannot read " + path + ": " + problem;
        Close();
        return false;
    }
    folder_ = folder;
    path_ = path;
    return true;
}

long long THistDatabase::RowCount() const {
    return db_ ? HistIntOf(db_, "SELECT count(*) FROM history") : 0;
}

long long THistDatabase::LastRowid() const {
    return db_ ? HistIntOf(db_, "SELECT coalesce(max(rowid), 0) FROM history") : 0;
}
