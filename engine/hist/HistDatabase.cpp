#include "engine/hist/HistDatabase.h"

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

namespace {

// Pages given back to the file system in one upkeep step.
constexpr int kVacuumPages = 256;
// The time one step of the check takes at most (besides its entries).
constexpr std::chrono::milliseconds kCheckBudget{3};
// What SQLite leaves of the -wal once its frames are in the main file (the
// journal's size under a long read is not kept after it).
constexpr long long kJournalSizeLimit = 1 << 20;
// SQLite's locks in the -shm (its WAL format): the writer's, the
// checkpointer's, recovery's and the readers' bytes, then the one every
// connection holds while it has the shared memory open.
constexpr off_t kShmLocksFrom = 120;
constexpr off_t kShmOpenLock = 128;

// SQLite's words for a file that is no database or a damaged one.
bool Damaged(int code) {
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

std::string SqlError(sqlite3* db, const std::string& what) {
    return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// "ok" from SQLite's whole check (every page, and the indexes against the
// table), or SQLITE_CORRUPT with the first problem.
int WholeCheck(sqlite3* db, std::string& error) {
    return HistCheck(db, "PRAGMA integrity_check(1)", error);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string AsidePath(const std::string& path) {
    return HistAsidePath(path, "damaged");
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

// The first 24 bytes of a database header set to what the service writes
// (its text, the page size, WAL versions, the payload fractions) when they
// were overwritten and the rest of the header reads: the schema format and
// text encoding are sound. page: the page size known (0: from the header or
// 4096); wal: the file is open in WAL mode. False when nothing is to be done
// or the rest does not read.
bool RepairedHeader(unsigned char* header, int page, bool wal) {
    static const char kText[16] = "SQLite format 3";
    const auto u32 = [&](int at) {
        return (std::uint32_t(header[at]) << 24) | (std::uint32_t(header[at + 1]) << 16) |
               (std::uint32_t(header[at + 2]) << 8) | header[at + 3];
    };
    // The versions: 2 in WAL mode; a file not open yet may be in either.
    const auto version = [wal](unsigned char byte) { return wal ? byte == 2 : byte == 1 || byte == 2; };
    if (std::memcmp(header, kText, 16) == 0 && version(header[18]) && version(header[19]) && header[21] == 64 &&
        header[22] == 32 && header[23] == 32)
        return false;
    const std::uint32_t schemaFormat = u32(44), encoding = u32(56);
    if (schemaFormat < 1 || schemaFormat > 4 || encoding < 1 || encoding > 3) return false;
    if (page == 0) {
        const int field = (header[16] << 8) | header[17];
        page = field == 1 ? 65536 : field;
        if (page < 512 || page > 65536 || (page & (page - 1)) != 0) page = 4096;
    }
    std::memcpy(header, kText, 16);
    header[16] = static_cast<unsigned char>(page == 65536 ? 0 : page >> 8);
    header[17] = static_cast<unsigned char>(page == 65536 ? 1 : 0);
    for (const int at : {18, 19})
        if (!version(header[at])) header[at] = 2;
    header[21] = 64;
    header[22] = header[23] = 32;
    return true;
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

// With no connection of this process open on the database: takes the lock
// SQLite's first connection takes on the -shm, which fails while another
// process has it open and keeps any from opening it meanwhile; then the -wal
// (frames: what the shared memory said it holds) is copied aside and
// emptied, so SQLite's next opening, the first, starts its shared memory
// anew from an empty journal. fence: that lock, kept until the file is open
// again (closing it drops this process's locks of the -shm).
bool EmptyJournal(const std::string& path, long long frames, std::string& aside, std::string& error, int& fence) {
    fence = -1;
    aside.clear();
    if (frames <= 0) return true;
    fence = ::open((path + "-shm").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fence < 0) {
        error = "cannot open " + path + "-shm: " + std::strerror(errno);
        return false;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kShmOpenLock;
    lock.l_len = 1;
    if (::fcntl(fence, F_SETLK, &lock) != 0) {
        ::close(fence);
        fence = -1;
        error = "another program holds the database";
        return false;
    }
    const std::string wal = path + "-wal";
    const int fd = ::open(wal.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat st {};
    bool done = ::fstat(fd, &st) == 0;
    if (done && st.st_size > 0) {
        // A copy for reading it later; without room for it the journal is
        // emptied all the same (the rows it lacks are held in memory).
        aside = HistAsidePath(path, "damaged") + "-wal";
        std::string ignored;
        if (!HistCopyOpenFile(fd, aside, ignored)) aside.clear();
    }
    if (done && (::ftruncate(fd, 0) != 0 || ::fsync(fd) != 0)) {
        error = "cannot empty " + wal + ": " + std::strerror(errno);
        done = false;
    }
    ::close(fd);
    return done;
}

} // namespace

int HistCheck(sqlite3* db, const char* pragma, std::string& problem) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, pragma, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            const std::string answer = text ? reinterpret_cast<const char*>(text) : "";
            rc = answer == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
            if (rc != SQLITE_OK) problem = answer;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK && problem.empty()) problem = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return rc;
}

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

bool THistDatabase::Open(const std::string& folder, std::string& error, std::string& notice, bool check) {
    const bool opened = OpenAndCheck(folder, error, notice, check);
    if (fence_ >= 0) { // not taken over: SQLite's handle is closed, or its -shm is another file
        ::close(fence_);
        fence_ = -1;
    }
    return opened;
}

bool THistDatabase::OpenAndCheck(const std::string& folder, std::string& error, std::string& notice, bool check) {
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
    (void)check;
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
        const std::string aside = AsidePath(path);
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

bool THistDatabase::StillAtPath() const {
    struct stat st {};
    return db_ && ::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

THistDatabase::TMainNow THistDatabase::MainNow() const {
    // Read through SQLite's own handle: closing a descriptor of our own
    // would drop every lock this process holds on the file (POSIX), and a
    // second program closing it would then take the journal for its own.
    TMainNow now;
    sqlite3_file* file = MainFile();
    if (!file) return now;
    now.Open = true;
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {        // the same file as SQLite's handle
        now.Size = st.st_size == 1 ? 0 : st.st_size; // as SQLite's handle tells it (a byte of its own)
        now.Timed = true;
        now.Changed = st.st_ctim;
        now.Modified = st.st_mtim;
    } else if (sqlite3_int64 size = 0; file->pMethods->xFileSize(file, &size) == SQLITE_OK) {
        now.Size = size;
    }
    if (now.Size <= 0) return now;
    // A short read fills the rest with zeros; what the file holds is read.
    const int rc = file->pMethods->xRead(file, now.Header, sizeof now.Header, 0);
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ)
        now.HeaderRead = static_cast<std::size_t>(std::min<long long>(now.Size, sizeof now.Header));
    return now;
}

bool THistDatabase::HeaderIntact(std::string& problem) const {
    return HeaderIntact(MainNow(), problem);
}

bool THistDatabase::HeaderIntact(const TMainNow& now, std::string& problem) const {
    // The database header: its text, the WAL format bytes and the fixed
    // payload fractions (SQLite's file format).
    if (!db_ || !now.Open || now.Size < 0 || now.Size == 0) return true; // nothing written yet
    const unsigned char* header = now.Header;
    const bool intact = now.HeaderRead >= 24 && std::memcmp(header, "SQLite format 3", 16) == 0 &&
                        header[18] == 2 && header[19] == 2 && header[21] == 64 && header[22] == 32 &&
                        header[23] == 32;
    if (!intact) problem = "its header is no SQLite database header";
    return intact;
}

bool THistDatabase::StillNamed() const {
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink > 0;
}

bool THistDatabase::PathTaken() const {
    // The open file itself may have come back since the look before (a
    // rename is not seen between two calls): that is no other file.
    struct stat st {};
    return ::lstat(path_.c_str(), &st) == 0 && !(st.st_dev == device_ && st.st_ino == inode_);
}

THistFiles THistDatabase::LookAtFiles(std::string& what) {
    if (!db_) return THistFiles::Intact;
    // Every name of the folder as the last look found it: a rename, a
    // deletion or a new file (a -wal put in place, the check mark) moves the
    // folder's times. Only times older than kFolderSettled are taken (a
    // clock that counts coarsely gives a change within its step the time of
    // the one before), and none ahead of the clock (set back meanwhile).
    struct stat folder {};
    const bool folderRead = ::stat(folder_.empty() ? "." : folder_.c_str(), &folder) == 0;
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    const bool namesInPlace = folderRead && folderSeen_.Known && !away_ &&
                              folder.st_dev == folderSeen_.Device && folder.st_ino == folderSeen_.Inode &&
                              same(folder.st_ctim, folderSeen_.Changed) &&
                              same(folder.st_mtim, folderSeen_.Modified);
    folderSeen_.Known = false;
    THistFiles found = namesInPlace ? LookAtMain(what) : LookAtNames(what);
    if (namesInPlace && found == THistFiles::Intact) found = LookAtWal(what);
    if (found == THistFiles::Intact && folderRead && !away_) {
        const std::int64_t settled = static_cast<std::int64_t>(::time(nullptr)) - kFolderSettled.count();
        if (folder.st_ctim.tv_sec < settled && folder.st_mtim.tv_sec < settled)
            folderSeen_ = {folder.st_dev, folder.st_ino, folder.st_ctim, folder.st_mtim, true};
    }
    return found;
}

THistFiles THistDatabase::LookAtNames(std::string& what) {
    if (StillAtPath()) {
        if (away_) {
            UnmarkAway();
            NoteOwnWrite(); // a rename moves the change time
        }
        away_ = false;
    } else if (PathTaken()) {
        if (away_) UnmarkAway();
        what = path_ + " was replaced by another file";
        return THistFiles::Replaced;
    } else if (!StillNamed()) {
        if (away_) UnmarkAway();
        what = path_ + " was deleted";
        return THistFiles::Deleted;
    } else if (!away_) {
        // Renamed away: followed (its -wal and -shm stay at the path).
        away_ = true;
        MarkAway();
        NoteOwnWrite();
        what = path_ + " was renamed away to " + WhereNow() +
               "; its rows go on into it there until it is back (or another file is put at the path, which"
               " is then given the rows answered meanwhile)";
        return THistFiles::MovedAway;
    }
    if (const THistFiles found = LookAtMain(what); found != THistFiles::Intact) return found;
    for (const TCompanion& companion : companions_) {
        struct stat st {};
        const std::string name = path_ + companion.Suffix;
        const bool there = ::stat(name.c_str(), &st) == 0;
        if (there && st.st_dev == companion.Device && st.st_ino == companion.Inode) continue;
        what = name + (there ? " was replaced" : " was deleted");
        return THistFiles::CompanionGone;
    }
    if (const THistFiles found = LookAtWal(what); found != THistFiles::Intact) return found;
    const std::string mark = HistFolderPrefix(folder_) + HistCheckMarkName;
    if (Exists(mark)) {
        std::string reason;
        if (std::FILE* file = std::fopen(mark.c_str(), "r")) {
            char line[512];
            if (std::fgets(line, sizeof line, file)) reason = line;
            std::fclose(file);
        }
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
            reason.pop_back();
        what = path_ + " is damaged (" + (reason.empty() ? "a reader met a page it could not read" : reason) +
               ")";
        return THistFiles::CheckAsked;
    }
    return THistFiles::Intact;
}

THistFiles THistDatabase::LookAtWal(std::string& what) const {
    std::string problem;
    if (WalIntact(problem)) return THistFiles::Intact;
    what = path_ + "-wal " + problem;
    return THistFiles::WalDamaged;
}

THistFiles THistDatabase::LookAtMain(std::string& what) {
    std::string problem;
    const TMainNow now = MainNow();
    if (!HeaderIntact(now, problem)) {
        what = path_ + " is damaged (" + problem + ")";
        return THistFiles::Damaged;
    }
    if (Overwritten(now, problem)) {
        what = path_ + " " + problem;
        return THistFiles::Overwritten;
    }
    // Another connection of SQLite committed: legitimate unless it took the
    // service's rows with it (a restore of a backup).
    LookForOtherCommits();
    if (!rowsGone_.empty()) {
        what = rowsGone_;
        rowsGone_.clear();
        return THistFiles::RowsGone;
    }
    return THistFiles::Intact;
}

bool THistDatabase::WriteBack(std::string& error) {
    if (!db_) return true;
    int log = -1, written = -1;
    const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, &log, &written);
    if (rc != SQLITE_OK || log != written) {
        error = SqlError(db_, "cannot write the journal into " + path_);
        return false;
    }
    NoteOwnWrite();
    return true;
}

std::string THistDatabase::SetAside(std::string& error) {
    const std::string path = path_;
    Close();
    const std::string aside = AsidePath(path);
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        error = "cannot move " + path + " aside: " + std::strerror(errno);
        return {};
    }
    for (const char* suffix : {"-wal", "-shm"})
        if (Exists(path + suffix)) ::rename((path + suffix).c_str(), (aside + suffix).c_str());
    return aside;
}

void THistDatabase::StartCheck() {
    for (sqlite3_value*& key : checkKey_) {
        sqlite3_value_free(key);
        key = nullptr;
    }
    checkPart_ = 0;
}

bool THistDatabase::CheckStep(int limit, std::string& error) {
    if (repairWaits_) return false;
    // The table by rowid, then each index by its columns: every page read in
    // turn, each step from where the last one ended.
    static const struct {
        const char* Sql;
        int Keys;
    } parts[] = {
        {"SELECT rowid, local_seconds, utc, name, variable, kind, value, number, text, source, run, seq"
         " FROM history WHERE rowid > ?1 ORDER BY rowid LIMIT ?4",
         1},
        {"SELECT utc, rowid FROM history INDEXED BY history_utc WHERE utc IS NOT NULL AND"
         " (utc, rowid) > (?1, ?2) ORDER BY utc, rowid LIMIT ?4",
         2},
        {"SELECT name, local_seconds, rowid FROM history INDEXED BY history_name_time WHERE"
         " (name, local_seconds, rowid) > (?1, ?2, ?3) ORDER BY name, local_seconds, rowid LIMIT ?4",
         3},
        {"SELECT run, seq FROM history INDEXED BY history_identity WHERE run IS NOT NULL AND"
         " (run, seq) > (?1, ?2) ORDER BY run, seq LIMIT ?4",
         2},
    };
    if (!db_ || checkPart_ < 0) return false;
    const auto& part = parts[checkPart_];
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, part.Sql, -1, &statement, nullptr);
    int read = 0;
    if (rc == SQLITE_OK) {
        for (int i = 0; i < part.Keys; ++i) {
            if (checkKey_[i])
                sqlite3_bind_value(statement, i + 1, checkKey_[i]);
            else if (checkPart_ == 2 && i == 0)
                sqlite3_bind_text(statement, 1, "", 0, SQLITE_STATIC);
            else
                sqlite3_bind_int64(statement, i + 1, INT64_MIN);
        }
        sqlite3_bind_int(statement, 4, limit);
        const auto started = std::chrono::steady_clock::now();
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            ++read;
            if (checkPart_ == 0)
                for (int column = 1; column < 12; ++column)
                    sqlite3_column_bytes(statement, column); // reads the record whole
            for (int i = 0; i < part.Keys; ++i) {
                sqlite3_value_free(checkKey_[i]);
                checkKey_[i] = sqlite3_value_dup(sqlite3_column_value(statement, i));
            }
            // Its own budget of time too: a busy machine makes entries dear.
            if (read % 256 == 0 && std::chrono::steady_clock::now() - started >= kCheckBudget) {
                sqlite3_finalize(statement);
                return true;
            }
        }
    }
    if (rc != SQLITE_DONE) {
        error = SqlError(db_, "check");
        damaged_ = Damaged(sqlite3_extended_errcode(db_)) || Damaged(rc);
        sqlite3_finalize(statement);
        checkPart_ = -1;
        return false;
    }
    sqlite3_finalize(statement);
    if (read < limit) {
        for (sqlite3_value*& key : checkKey_) {
            sqlite3_value_free(key);
            key = nullptr;
        }
        if (++checkPart_ >= static_cast<int>(std::size(parts))) {
            checkPart_ = -1;
            return false;
        }
    }
    return true;
}

void THistDatabase::MarkAway() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return;
    const std::string mark = HistFolderPrefix(folder_) + HistAwayMarkName;
    const std::string text = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + "\n" + WhereNow() + "\n";
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (written) ::fsync(fd);
    ::close(fd);
}

void THistDatabase::UnmarkAway() const {
    ::unlink((HistFolderPrefix(folder_) + HistAwayMarkName).c_str());
}

std::string THistDatabase::WhereNow() const {
    if (fd_ < 0) return {};
    char link[4096];
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd_)).c_str(), link, sizeof link - 1);
    return length > 0 ? std::string(link, static_cast<size_t>(length)) : std::string();
}

bool THistDatabase::Insert(const std::vector<THistRow>& rows, std::string& error, int* stored, bool present) {
    if (stored) *stored = 0;
    if (!db_) {
        error = "no database open";
        return false;
    }
    if (repairWaits_) {
        error = "a repair of its journal waits until no other program holds the database";
        return false;
    }
    full_ = false;
    // Catching up after a full disk: the journal goes into the file before
    // each batch, so the backlog does not pile up in the -wal again.
    if (CatchingUp() && walUsed_) Checkpoint(true);
    int rc = ExecHistSql(db_, "BEGIN IMMEDIATE", error);
    if (rc == SQLITE_OK) {
        // A commit of another connection between the look before the batch
        // and this transaction is looked at too: nothing is written over a
        // restore until the rows it took are told and written again.
        LookForOtherCommits();
        if (!rowsGone_.empty()) {
            ExecHistSql(db_, "ROLLBACK", error);
            error = rowsGone_;
            return false;
        }
    }
    int added = 0;
    long long firstStored = 0;
    std::vector<const THistRow*> storedRows;
    for (size_t i = 0; rc == SQLITE_OK && i < rows.size(); ++i) {
        const THistRow& row = rows[i];
        if (present && row.Run == 0) {
            sqlite3_reset(present_);
            sqlite3_bind_text(present_, 1, row.Name.data(), static_cast<int>(row.Name.size()), SQLITE_STATIC);
            sqlite3_bind_int64(present_, 2, row.Time);
            sqlite3_bind_text(present_, 3, row.Value.data(), static_cast<int>(row.Value.size()), SQLITE_STATIC);
            sqlite3_bind_text(present_, 4, row.Text.data(), static_cast<int>(row.Text.size()), SQLITE_STATIC);
            sqlite3_bind_text(present_, 5, row.Source.data(), static_cast<int>(row.Source.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(present_, 6, row.Kind.data(), static_cast<int>(row.Kind.size()), SQLITE_STATIC);
            const int found = sqlite3_step(present_);
            sqlite3_reset(present_);
            if (found == SQLITE_ROW) continue;
            if (found != SQLITE_DONE) {
                rc = found;
                error = SqlError(db_, "insert failed");
                break;
            }
        }
        sqlite3_reset(insert_);
        sqlite3_bind_int64(insert_, 1, row.Time);
        sqlite3_bind_int64(insert_, 2, row.Utc ? *row.Utc : UtcOfLocalSecond(row.Time));
        sqlite3_bind_text(insert_, 3, row.Name.data(), static_cast<int>(row.Name.size()), SQLITE_STATIC);
        if (row.Variable.empty())
            sqlite3_bind_null(insert_, 4);
        else
            sqlite3_bind_text(insert_, 4, row.Variable.data(), static_cast<int>(row.Variable.size()),
                              SQLITE_STATIC);
        sqlite3_bind_text(insert_, 5, row.Kind.data(), static_cast<int>(row.Kind.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert_, 6, row.Value.data(), static_cast<int>(row.Value.size()), SQLITE_STATIC);
        double number = 0;
        if (!row.NoNumber && !HistTextKind(row.Kind) && HistNumber(row.Value, number))
            sqlite3_bind_double(insert_, 7, number);
        else
            sqlite3_bind_null(insert_, 7);
        sqlite3_bind_text(insert_, 8, row.Text.data(), static_cast<int>(row.Text.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert_, 9, row.Source.data(), static_cast<int>(row.Source.size()), SQLITE_STATIC);
        if (row.Run != 0) {
            sqlite3_bind_int64(insert_, 10, row.Run);
            sqlite3_bind_int64(insert_, 11, row.Seq);
        } else {
            sqlite3_bind_null(insert_, 10);
            sqlite3_bind_null(insert_, 11);
        }
        rc = sqlite3_step(insert_);
        if (rc == SQLITE_DONE) {
            if (sqlite3_changes(db_) > 0) {
                ++added;
                if (firstStored == 0) firstStored = sqlite3_last_insert_rowid(db_);
                storedRows.push_back(&row);
            }
            rc = SQLITE_OK;
        } else {
            error = SqlError(db_, "insert failed");
        }
    }
    sqlite3_reset(insert_);
    if (rc == SQLITE_OK) rc = ExecHistSql(db_, "COMMIT", error);
    if (rc != SQLITE_OK) {
        damaged_ = Damaged(sqlite3_extended_errcode(db_)) || Damaged(rc);
        full_ = (sqlite3_extended_errcode(db_) & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_FULL;
        std::string ignored;
        ExecHistSql(db_, "ROLLBACK", ignored);
        if (full_) {
            NoteDiskFull();
            // Room for the next batch: the journal's frames into the file and
            // the -wal emptied before another batch is taken.
            Checkpoint(true);
        }
        return false;
    }
    if (stored) *stored = added;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (row->Run != 0) {
            lastRun_ = row->Run;
            lastSeq_ = row->Seq;
            break;
        }
    Hold(rows);
    // Rowids follow on from the largest, so the recent rows' are consecutive.
    if (recent_.empty()) recentFirstRowid_ = firstStored;
    for (const THistRow* row : storedRows)
        recent_.push_back(*row);
    for (; recent_.size() > kRecentRows; ++recentFirstRowid_)
        recent_.pop_front();
    walUsed_ = true;
    seen_.Journal = JournalState(); // what another connection of SQLite would change
    commitSeen_ = seen_.Journal.substr(0, 48);
    // A file renamed away gets its journal after each batch, before it is
    // answered: SQLite would write none into it on closing, and a new file
    // at the path would drop the -wal. Else as SQLite's own automatic
    // checkpoint would (1,000 frames), but known.
    if (away_ || walFrames_ >= 1000 || CatchingUp()) Checkpoint(false);
    return true;
}

void THistDatabase::Hold(const std::vector<THistRow>& rows) {
    if (held_.empty() && heldDropped_ == 0) heldSince_ = std::chrono::steady_clock::now();
    held_.insert(held_.end(), rows.begin(), rows.end());
    if (held_.size() > kHeldRows) {
        const std::size_t drop = held_.size() - kHeldRows;
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(drop));
        heldDropped_ += static_cast<long long>(drop);
    }
}

bool THistDatabase::Checkpoint(bool truncate) {
    if (!db_ || repairWaits_) return false;
    if (held_.empty() && heldDropped_ == 0 && walFrames_ == 0 && (!truncate || !walUsed_)) return true;
    // Emptying the -wal waits for every reader: not while another process
    // may read (the frames go into the file all the same).
    if (truncate && OthersHold()) truncate = false;
    // A commit of another connection is looked at before the journal moves.
    LookForOtherCommits();
    // Never the old journal into a file another program wrote in place.
    std::string problem;
    if (Overwritten(problem)) return false;
    int log = -1, done = -1;
    const int rc = sqlite3_wal_checkpoint_v2(db_, "main",
                                             truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE,
                                             &log, &done);
    NoteOwnWrite(); // also when it wrote part of the frames
    if (truncate) commitSeen_ = JournalState().substr(0, 48);
    if ((rc & 0xff) == SQLITE_IOERR) checkpointCut_ = true;
    if (rc != SQLITE_OK || log != done) return false;
    checkpointedRowid_ = LastRowid();
    NoteCheckpointed();
    held_.clear();
    heldDropped_ = 0;
    heldSince_ = {};
    walFrames_ = 0;
    if (truncate) walUsed_ = false;
    return true;
}

void THistDatabase::LookForOtherCommits() {
    const std::string state = JournalState().substr(0, 48);
    if (state.empty() || state == commitSeen_) return;
    std::string what;
    if (!OwnRowsThere(what)) rowsGone_ = what;
    commitSeen_ = state;
}

void THistDatabase::NoteOtherWrite() {
    // Every frame in the main file (another connection's checkpoint): what
    // it holds now is the mark a copy put over it is read against.
    sqlite3_file* main = MainFile();
    volatile void* region = nullptr;
    if (main && main->pMethods->iVersion >= 2 && main->pMethods->xShmMap &&
        main->pMethods->xShmMap(main, 0, 32768, 0, &region) == SQLITE_OK && region) {
        std::uint32_t frames = 0, backfilled = 0;
        const char* at = const_cast<const char*>(static_cast<volatile char*>(region));
        std::memcpy(&frames, at + 16, 4);
        std::memcpy(&backfilled, at + 96, 4);
        if (frames == backfilled) NoteCheckpointed();
    }
    NoteOwnWrite();
}

bool THistDatabase::OthersHold() const {
    // Locks of this process never conflict with its own test.
    if (shmFd_ < 0) return db_ != nullptr;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kShmLocksFrom;
    lock.l_len = kShmOpenLock - kShmLocksFrom + 1;
    if (::fcntl(shmFd_, F_GETLK, &lock) != 0) return true;
    return lock.l_type != F_UNLCK;
}

long long THistDatabase::JournalFrames() const {
    sqlite3_file* main = MainFile();
    if (!main || main->pMethods->iVersion < 2 || !main->pMethods->xShmMap) return 0;
    volatile void* region = nullptr;
    if (main->pMethods->xShmMap(main, 0, 32768, 0, &region) != SQLITE_OK || !region) return 0;
    std::uint32_t frames = 0;
    std::memcpy(&frames, const_cast<const char*>(static_cast<volatile char*>(region)) + 16, 4);
    return frames;
}

std::string THistDatabase::Holder() const {
    // The lock query names one process that holds a lock of the -shm.
    if (shmFd_ < 0) return {};
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kShmLocksFrom;
    lock.l_len = kShmOpenLock - kShmLocksFrom + 1;
    if (::fcntl(shmFd_, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK || lock.l_pid <= 0) return {};
    std::string program;
    if (std::FILE* comm = std::fopen(("/proc/" + std::to_string(lock.l_pid) + "/comm").c_str(), "r")) {
        char name[64] = {};
        if (std::fgets(name, sizeof name, comm)) program = name;
        std::fclose(comm);
    }
    while (!program.empty() && program.back() == '\n')
        program.pop_back();
    return (program.empty() ? std::string("a program") : program) + " (process " + std::to_string(lock.l_pid) + ")";
}

bool THistDatabase::KeepMainCopy(const std::string& to, std::string& error) const {
    // Read through the descriptor of the service's own (never closed while
    // SQLite's handle is open): no connection, so no checkpoint.
    if (fd_ < 0) {
        error = "the main file is not open";
        return false;
    }
    return HistCopyOpenFile(fd_, to, error);
}

long long THistDatabase::JournalSize() const {
    sqlite3_file* wal = nullptr;
    sqlite3_int64 size = -1;
    if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) != SQLITE_OK || !wal ||
        !wal->pMethods || wal->pMethods->xFileSize(wal, &size) != SQLITE_OK)
        return -1;
    return size;
}

void THistDatabase::NoteCheckpointed() {
    checkpointed_ = {};
    if (!db_) return;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT rowid, coalesce(run, 0), coalesce(seq, 0), coalesce(utc, 0), name FROM history"
                           " ORDER BY rowid DESC LIMIT 1",
                           -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        checkpointed_.Rowid = sqlite3_column_int64(statement, 0);
        checkpointed_.Run = sqlite3_column_int64(statement, 1);
        checkpointed_.Seq = sqlite3_column_int64(statement, 2);
        checkpointed_.Utc = sqlite3_column_int64(statement, 3);
        const unsigned char* name = sqlite3_column_text(statement, 4);
        checkpointed_.Name = name ? reinterpret_cast<const char*>(name) : "";
    }
    sqlite3_finalize(statement);
}

bool THistDatabase::MainHoldsCheckpointed() const {
    if (!db_ || checkpointed_.Rowid == 0) return true;
    // The main file alone, without its journal; SQLite shares this
    // process's handles of one file, so closing it drops no lock.
    const std::string where = away_ ? WhereNow() : path_;
    if (where.empty() || where.ends_with(" (deleted)")) return false;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    bool holds = false;
    if (sqlite3_open_v2(("file:" + where + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT coalesce(run, 0), coalesce(seq, 0), coalesce(utc, 0), name FROM history"
                           " WHERE rowid = ?1",
                           -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(statement, 1, checkpointed_.Rowid);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(statement, 3);
            holds = sqlite3_column_int64(statement, 0) == checkpointed_.Run &&
                    sqlite3_column_int64(statement, 1) == checkpointed_.Seq &&
                    sqlite3_column_int64(statement, 2) == checkpointed_.Utc &&
                    checkpointed_.Name == (name ? reinterpret_cast<const char*>(name) : "");
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return holds;
}

bool THistDatabase::OwnRowsThere(std::string& what) {
    if (!db_ || lastRun_ == 0) return true;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM history WHERE run = ?1 AND seq = ?2", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(statement, 1, lastRun_);
        sqlite3_bind_int64(statement, 2, lastSeq_);
        rc = sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) return true; // not known: the next look, or the next write, tells
    what = path_ + " was written by another program through SQLite (a restore): the row the service stored last"
                   " (run " + std::to_string(lastRun_) + ", number " + std::to_string(lastSeq_) + ") is no longer in it";
    return false;
}

std::vector<std::pair<long long, long long>> THistDatabase::RecentIdentities() const {
    std::vector<std::pair<long long, long long>> identities;
    for (const THistRow& row : recent_)
        if (row.Run != 0) identities.emplace_back(row.Run, row.Seq);
    return identities;
}

sqlite3_file* THistDatabase::MainFile() const {
    sqlite3_file* file = nullptr;
    if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return nullptr;
    return file;
}

std::string THistDatabase::JournalState() const {
    // The shared memory's header (the -wal's salts, its last frame, its
    // count of changes) and the frames written into the main file (SQLite's
    // WAL format): any connection of SQLite that writes or checkpoints
    // changes them, a program writing the file does not.
    sqlite3_file* main = MainFile();
    if (!main || main->pMethods->iVersion < 2 || !main->pMethods->xShmMap) return {};
    volatile void* region = nullptr;
    if (main->pMethods->xShmMap(main, 0, 32768, 0, &region) != SQLITE_OK || !region) return {};
    const char* at = static_cast<const char*>(const_cast<const void*>(region));
    return std::string(at, 48) + std::string(at + 96, 4);
}

void THistDatabase::NoteOwnWrite() {
    seen_ = {};
    sqlite3_file* file = MainFile();
    if (!file) return;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return;
    seen_.Size = size;
    unsigned char header[44] = {};
    if (size >= 44 && file->pMethods->xRead(file, header, sizeof header, 0) == SQLITE_OK) {
        std::memcpy(seen_.Counter, header + 24, 4);
        std::memcpy(seen_.Cookie, header + 40, 4);
    }
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
        seen_.Changed = st.st_ctim;
        seen_.Modified = st.st_mtim;
    }
    seen_.Journal = JournalState();
    seen_.Known = true;
}

bool THistDatabase::Overwritten(std::string& problem) {
    return Overwritten(MainNow(), problem);
}

bool THistDatabase::Overwritten(const TMainNow& now, std::string& problem) {
    if (!now.Open || !seen_.Known || now.Size < 0) return false;
    const long long size = now.Size;
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    // A rename or chmod moves the change time alone; a write moves both.
    const bool written =
        now.Timed && !same(now.Changed, seen_.Changed) && !same(now.Modified, seen_.Modified);
    const unsigned char* header = now.Header;
    const bool read = size >= 44 && now.HeaderRead == sizeof now.Header;
    const bool counterMoved = read && std::memcmp(header + 24, seen_.Counter, 4) != 0;
    const bool cookieMoved = read && std::memcmp(header + 40, seen_.Cookie, 4) != 0;
    if (size >= seen_.Size && !counterMoved && !cookieMoved && !written) return false;
    // Another connection of SQLite that wrote the journal into the file
    // (a checkpoint) wrote the service's own pages: then the shared memory
    // changed too.
    if (JournalState() != seen_.Journal) {
        NoteOtherWrite();
        return false;
    }
    // A sign only: the main file read alone still holds the row last written
    // into it whole (a touch, a copy of itself), so nothing was lost.
    if (MainHoldsCheckpointed()) {
        NoteOwnWrite();
        return false;
    }
    if (size < seen_.Size)
        problem = "was written over in place by another program (" + std::to_string(size) +
                  " bytes, the service left " + std::to_string(seen_.Size) + ")";
    else if (counterMoved || cookieMoved)
        problem = std::string("was written over in place by another program (its header's ") +
                  (cookieMoved ? "schema cookie" : "change counter") + " moved)";
    else
        problem = "was written over in place by another program (written since the service last wrote it)";
    return true;
}

bool THistDatabase::WalIntact(std::string& problem) const {
    // The shared memory's header (SQLite's WAL format, in this machine's
    // byte order): the last frame a commit wrote, the salts of the -wal's
    // header and the checksum of that frame. The -wal is read through
    // SQLite's own handle.
    sqlite3_file* main = nullptr;
    sqlite3_file* wal = nullptr;
    if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &main) != SQLITE_OK || !main ||
        !main->pMethods || main->pMethods->iVersion < 2 || !main->pMethods->xShmMap)
        return true;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) != SQLITE_OK || !wal ||
        !wal->pMethods)
        return true;
    volatile void* region = nullptr;
    if (main->pMethods->xShmMap(main, 0, 32768, 0, &region) != SQLITE_OK || !region) return true;
    unsigned char header[96];
    std::memcpy(header, const_cast<const void*>(region), sizeof header);
    if (std::memcmp(header, header + 48, 48) != 0 || header[12] != 1) return true; // being written
    std::uint32_t frames = 0, sums[2] = {};
    std::uint16_t pageField = 0;
    std::memcpy(&frames, header + 16, 4);
    std::memcpy(&pageField, header + 14, 2);
    std::memcpy(sums, header + 24, 8);
    if (frames == 0) return true;
    const sqlite3_int64 page = (pageField & 0xfe00) + ((pageField & 1) << 16);
    const sqlite3_int64 need = 32 + static_cast<sqlite3_int64>(frames) * (page + 24);
    sqlite3_int64 size = 0;
    if (wal->pMethods->xFileSize(wal, &size) != SQLITE_OK) return true;
    // Another process writing a transaction (its -wal begun anew, its frames
    // not yet named in the shared memory) is no damage: looked at again later.
    const auto otherWrites = [this, region, &header] {
        // or one that committed since the shared memory was read
        if (std::memcmp(const_cast<const void*>(region), header, 48) != 0) return true;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = kShmLocksFrom; // the writer's lock
        lock.l_len = 1;
        return shmFd_ >= 0 && ::fcntl(shmFd_, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    };
    if (size < need) {
        if (otherWrites()) return true;
        problem = "was shortened (" + std::to_string(size) + " bytes, the " + std::to_string(frames) +
                  " frames of answered rows need " + std::to_string(need) + ")";
        return false;
    }
    unsigned char walHeader[32] = {}, frame[24] = {};
    if (wal->pMethods->xRead(wal, walHeader, sizeof walHeader, 0) != SQLITE_OK ||
        wal->pMethods->xRead(wal, frame, sizeof frame, need - page - 24) != SQLITE_OK) {
        problem = "cannot be read";
        return false;
    }
    const auto big = [](const unsigned char* at) {
        return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) | (std::uint32_t(at[2]) << 8) | at[3];
    };
    if ((std::memcmp(walHeader + 16, header + 32, 8) != 0 || std::memcmp(frame + 8, header + 32, 8) != 0 ||
         big(frame + 16) != sums[0] || big(frame + 20) != sums[1]) &&
        !otherWrites()) {
        problem = "was written over (its frames are not the ones the service wrote)";
        return false;
    }
    return true;
}

bool THistDatabase::CloseDamagedWal(std::string& aside, std::string& error, int& fence) {
    fence = -1;
    aside.clear();
    if (!db_) return false;
    const std::string path = path_;
    const long long frames = JournalFrames();
    std::vector<THistRow> held = std::move(held_);
    const long long dropped = heldDropped_;
    std::deque<THistRow> recent = std::move(recent_);
    const long long recentFirst = recentFirstRowid_;
    // Closed without the checkpoint SQLite would make: it would copy what
    // the -wal holds now into the file.
    Close(false);
    held_ = std::move(held);
    heldDropped_ = dropped;
    recent_ = std::move(recent);
    recentFirstRowid_ = recentFirst;
    if (!EmptyJournal(path, frames, aside, error, fence)) {
        error = "cannot empty " + path + "-wal now (" + error + ")";
        return false;
    }
    return true;
}

void THistDatabase::TakeRecent(std::vector<THistRow>& rows, long long& firstRowid) {
    rows.assign(recent_.begin(), recent_.end());
    firstRowid = recent_.empty() ? 0 : recentFirstRowid_;
    recent_.clear();
    recentFirstRowid_ = 0;
}

void THistDatabase::KeepRows(std::vector<THistRow> held, long long dropped, std::vector<THistRow> recent,
                             long long recentFirst, long long checkpointedRowid) {
    if (held_.empty() && heldDropped_ == 0) heldSince_ = std::chrono::steady_clock::now();
    held_.insert(held_.begin(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
    heldDropped_ += dropped;
    if (recent_.empty()) recentFirstRowid_ = recentFirst;
    recent_.insert(recent_.begin(), std::make_move_iterator(recent.begin()), std::make_move_iterator(recent.end()));
    if (!recent.empty()) recentFirstRowid_ = recentFirst;
    checkpointedRowid_ = checkpointedRowid;
}

void THistDatabase::TakeHeld(std::vector<THistRow>& rows, long long& dropped) {
    rows = std::move(held_);
    dropped = heldDropped_;
    held_.clear();
    heldDropped_ = 0;
}

bool THistDatabase::RepairHeader(std::string& what) {
    sqlite3_file* file = nullptr;
    if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    unsigned char header[100] = {};
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK) return false;
    const int page = static_cast<int>(HistIntOf(db_, "PRAGMA page_size"));
    if (!RepairedHeader(header, page, true)) return false;
    if (file->pMethods->xWrite(file, header, 24, 0) != SQLITE_OK ||
        file->pMethods->xSync(file, SQLITE_SYNC_FULL) != SQLITE_OK)
        return false;
    what = "had its header overwritten; its constant part is written back (the rest of it reads)";
    NoteOwnWrite();
    return true;
}

long long THistDatabase::RowCount() const {
    return db_ ? HistIntOf(db_, "SELECT count(*) FROM history") : 0;
}

long long THistDatabase::LastRowid() const {
    return db_ ? HistIntOf(db_, "SELECT coalesce(max(rowid), 0) FROM history") : 0;
}

long long THistDatabase::RemoveOldest(std::int64_t keepFromUtc, int limit, std::string& error) {
    // The oldest by time through the index on utc, whatever order they came
    // in, so a step costs the same in a file of any size.
    sqlite3_stmt* statement = nullptr;
    const char* sql = "DELETE FROM history WHERE rowid IN"
                      " (SELECT rowid FROM history WHERE utc < ?1 ORDER BY utc LIMIT ?2)";
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
        error = SqlError(db_, "cannot prepare the pruning");
        return -1;
    }
    sqlite3_bind_int64(statement, 1, keepFromUtc);
    sqlite3_bind_int(statement, 2, limit);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        error = SqlError(db_, "pruning failed");
        return -1;
    }
    return sqlite3_changes64(db_);
}

bool THistDatabase::Upkeep(std::int64_t keepFromUtc, int limit, std::string& error) {
    if (!db_ || repairWaits_) return false;
    const bool more = UpkeepStep(keepFromUtc, limit, error);
    damaged_ = !error.empty() && Damaged(sqlite3_extended_errcode(db_));
    return more;
}

bool THistDatabase::UpkeepStep(std::int64_t keepFromUtc, int limit, std::string& error) {
    if (keepFromUtc > 0) {
        const long long removed = RemoveOldest(keepFromUtc, limit, error);
        if (removed != 0) return removed > 0;
    }
    if (!fillDone_) {
        if (FillOldRows(db_, limit, error)) return true;
        if (!error.empty()) return false;
        fillDone_ = true;
    }
    if (HistIntOf(db_, "PRAGMA auto_vacuum") != 2 || HistIntOf(db_, "PRAGMA freelist_count") == 0)
        return false;
    const std::string vacuum = "PRAGMA incremental_vacuum(" + std::to_string(kVacuumPages) + ")";
    return ExecHistSql(db_, vacuum.c_str(), error) == SQLITE_OK;
}
