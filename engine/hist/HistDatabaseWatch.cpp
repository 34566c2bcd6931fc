// THistDatabase: watching its files (names, the main file's header and
// times, the -wal's frames, the shared memory) and other programs' writes.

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
        unsigned long long device = 0, inode = 0;
        bool named = false;
        if (std::FILE* file = std::fopen(mark.c_str(), "r")) {
            char line[512];
            if (std::fgets(line, sizeof line, file)) reason = line;
            if (std::fgets(line, sizeof line, file)) named = std::sscanf(line, "file %llu %llu", &device, &inode) == 2;
            std::fclose(file);
        }
        // A mark about a file set aside already (while an export read it) is no
        // word about this one.
        if (named && (static_cast<dev_t>(device) != device_ || static_cast<ino_t>(inode) != inode_)) {
            ::unlink(mark.c_str());
            return THistFiles::Intact;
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
