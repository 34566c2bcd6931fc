// THistDatabase: repairs (a journal written back or emptied, a file set
// aside, a header written back, a plain copy of the main file).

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

// With no connection of this process open on the database: takes the lock
// SQLite's first connection takes on the -shm, which fails while another
// process has it open and keeps any from opening it meanwhile; then the -wal
// (frames: what the shared memory said it holds) is copied aside and
// emptied, so SQLite's next opening, the first, starts its shared memory
// anew from an empty journal. fence: that lock, kept until the file is open
// again (closing it drops this process's locks of the -shm).
bool histdb::EmptyJournal(const std::string& path, long long frames, std::string& aside, std::string& error, int& fence) {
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
    const std::string aside = HistAsidePath(path, "damaged");
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        error = "cannot move " + path + " aside: " + std::strerror(errno);
        return {};
    }
    for (const char* suffix : {"-wal", "-shm"})
        if (Exists(path + suffix)) ::rename((path + suffix).c_str(), (aside + suffix).c_str());
    return aside;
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
