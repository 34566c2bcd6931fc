#pragma once
// history.sqlite in a folder (HistSchema.h): WAL with synchronous=FULL, so a
// committed batch survives a crash and a power cut; owner-only; incremental
// auto-vacuum in new files. Opening reads only the schema (no scan of the
// table). The database is all its files: the main file, its -wal and its
// -shm are each checked to be the ones it opened. A file that SQLite finds
// damaged is renamed aside (never written over) and a new one is started
// with every row that can still be read (HistSalvage.h).

#include "engine/hist/HistRow.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_file;
struct sqlite3_stmt;
struct sqlite3_value;

inline constexpr const char* HistDatabaseName = "history.sqlite";
// Beside the database: a reader (the export) that met a page it cannot read
// leaves this file, so the service sets the file aside at its next batch.
inline constexpr const char* HistCheckMarkName = "history.sqlite.check";
// Beside the database while the open file is followed away from its path:
// where it went (its device, inode and name), so a journal a kill leaves at
// the path is written into that file, and a restart names where it is.
inline constexpr const char* HistAwayMarkName = "history.sqlite.away";
// Beside the database: the lines for its engine not yet carried by an
// answer, so a restart does not drop them.
inline constexpr const char* HistNewsName = "history.sqlite.news";
// Beside the database: the lock of the one service that serves it (its
// process and port in it).
inline constexpr const char* HistLockName = "history.sqlite.lock";

// What the look at a database's files before a batch found.
enum class THistFiles {
    Intact,
    MovedAway,     // the open file was renamed away and nothing is at its path: it is followed
    Deleted,       // the open file has no name any more and nothing is at its path
    Replaced,      // another file is at the path (the open one renamed away or deleted)
    CompanionGone, // its -wal or -shm was deleted or replaced
    WalDamaged,    // the -wal was shortened or written over in place (same file)
    Damaged,       // the header of the main file was overwritten
    Overwritten,   // the main file was written in place by another program (a backup copied over it)
    RowsGone,      // another connection of SQLite wrote the file and rows the service stored are gone (a restore)
    CheckAsked,    // a reader left HistCheckMarkName: it met damage
};

class THistDatabase {
public:
    THistDatabase() = default;
    ~THistDatabase();
    THistDatabase(const THistDatabase&) = delete;
    THistDatabase& operator=(const THistDatabase&) = delete;

    // Opens (creates) folder/history.sqlite for writing; the folder must
    // exist. False with the reason in error (a read-only file, a -wal or -shm
    // that cannot be written, a newer schema). notice: what was done to a
    // damaged file or a leftover -wal/-shm, or empty. An existing file is
    // checked whole (SQLite's integrity check) before it is used; one that
    // fails it is set aside (AsideAtOpen).
    bool Open(const std::string& folder, std::string& error, std::string& notice);
    // The notice of the last Open is news for the folder's engine (a journal
    // left at the path by a file renamed away, the header written back).
    bool NoticeIsNews() const { return noticeIsNews_; }
    // Opens an existing file read-only (export); false with the reason.
    bool OpenForReading(const std::string& folder, std::string& error);
    // Closes the file, its journal written into it first (SQLite writes none
    // into a file renamed away); what the -wal held stays in it when that
    // could not be done (writeJournal false: never). A file written over in
    // place is never given the old journal: the -wal is kept aside. True
    // when the journal is in the file (or nothing was open).
    bool Close(bool writeJournal = true);
    bool IsOpen() const { return db_ != nullptr; }
    // Where Open put a file it found damaged (a new one was started), or
    // empty.
    const std::string& AsideAtOpen() const { return asideAtOpen_; }
    const std::string& Path() const { return path_; }
    const std::string& Folder() const { return folder_; }

    // The file at the path is still the one open (not deleted, not replaced).
    bool StillAtPath() const;
    // The open file still has a name (somewhere: it may have been renamed).
    bool StillNamed() const;
    // Something other than the open file is at the path.
    bool PathTaken() const;
    // The -wal holds every frame the shared memory says it does, unchanged
    // (its size, the salts of its header, the checksum of its last frame);
    // problem: what is wrong.
    bool WalIntact(std::string& problem) const;
    // Another process may hold the database: it has the shared memory open
    // (SQLite's lock on it), as every connection in WAL mode has, a reader
    // in a transaction, the sqlite3 tool left open, a backup. Unknown is held.
    bool OthersHold() const;
    // The program that holds the database (its name and process id, as the
    // lock query and /proc give them), or empty when none is known.
    std::string Holder() const;
    // Copies the main file as it is now, read as a plain file, to a new file.
    bool KeepMainCopy(const std::string& to, std::string& error) const;
    // Frames the shared memory says the -wal holds (0: none, or unknown).
    long long JournalFrames() const;
    // A repair waits (another program holds the database): no checkpoint
    // copies the journal into the file meanwhile, nothing is written, and
    // an Open made in that state leaves the -wal as it is.
    void SetRepairWaits(bool waits) { repairWaits_ = waits; }
    bool RepairWaits() const { return repairWaits_; }
    // After a write failed for lack of space: the journal is written into
    // the file and emptied before each batch until kCatchUpFor passed
    // without another such failure.
    static constexpr std::chrono::seconds kCatchUpFor{60};
    void NoteDiskFull() { catchUpUntil_ = std::chrono::steady_clock::now() + kCatchUpFor; }
    bool CatchingUp() const { return std::chrono::steady_clock::now() < catchUpUntil_; }
    // The last write found a commit of another connection that took rows
    // the service stored (the next look tells it).
    bool RowsGonePending() const { return !rowsGone_.empty(); }
    // The last write failed because the disk (or a quota) is full.
    bool FoundFull() const { return full_; }
    // The rows stored last with a run (at most kRecentRows): what the end
    // checks in the closed file.
    std::vector<std::pair<long long, long long>> RecentIdentities() const;
    // Rows answered since the last complete checkpoint, as far as they are
    // held (at most kHeldRows; the oldest beyond that are counted in
    // HeldDropped). What a -wal written over in place would lose.
    static constexpr std::size_t kHeldRows = 100000;
    const std::vector<THistRow>& Held() const { return held_; }
    long long HeldDropped() const { return heldDropped_; }
    long long Uncheckpointed() const { return static_cast<long long>(held_.size()) + heldDropped_; }
    // Writes the journal into the main file when it holds answered rows
    // (truncate: and empties it); true when every frame is in the main file.
    // Not done into a file another program wrote in place (Overwritten).
    bool Checkpoint(bool truncate);
    // When the oldest row held came (the rows answered since the last
    // complete checkpoint); none held: the epoch.
    std::chrono::steady_clock::time_point HeldSince() const { return heldSince_; }
    // The main file was written by another program since the service last
    // wrote it: smaller than it left it, its header's change counter or
    // schema cookie moved, or its change and modification times moved;
    // problem: what was found.
    bool Overwritten(std::string& problem);
    // The largest rowid when the journal was last written into the file.
    long long CheckpointedRowid() const { return checkpointedRowid_; }
    // After WalIntact failed: the handle is closed without writing the
    // journal into the file (it would copy the frames the -wal lost), the
    // -wal is kept aside (emptied: removed) with the -shm removed; the held
    // rows stay for the caller to write again. False with the reason.
    // The journal is only touched while no other process holds the
    // database: the -wal is copied aside and emptied under SQLite's own lock
    // of the shared memory (taken as SQLite's first connection takes it), which
    // fence keeps until the next Open has the file open (AdoptFence). With
    // no frames in the -wal the files are left as they are.
    bool CloseDamagedWal(std::string& aside, std::string& error, int& fence);
    // The lock of CloseDamagedWal, kept until this database's Open took the
    // shared memory over.
    void AdoptFence(int fence) { fence_ = fence; }
    // Another connection of SQLite wrote the file: the service's last row
    // is still in it (by its run and seq); what: what was found otherwise.
    bool OwnRowsThere(std::string& what);
    // The journal has not been written back (a reader holds it) since
    // HeldSince; its size in bytes (-1 unknown).
    long long JournalSize() const;
    // Takes the held rows of a database closed before (CloseDamagedWal).
    void TakeHeld(std::vector<THistRow>& rows, long long& dropped);
    // Gives a database opened again the rows the one before held (a repair
    // that waits keeps them).
    void KeepRows(std::vector<THistRow> held, long long dropped, std::vector<THistRow> recent, long long recentFirst,
                  long long checkpointedRowid);
    // The rows stored last (at most kRecentRows), in the main file or not:
    // what a file written over in place by an older copy of itself is given
    // again. firstRowid: the rowid the oldest got (0: none).
    static constexpr std::size_t kRecentRows = 20000;
    void TakeRecent(std::vector<THistRow>& rows, long long& firstRowid);
    // The header's constant bytes (its text, page size, versions, fractions)
    // written back when they were overwritten and the rest of the header
    // reads; what: what was done. False when it is not that cheap.
    bool RepairHeader(std::string& what);
    // Rows in the table (reads its smallest index).
    long long RowCount() const;
    // The largest rowid.
    long long LastRowid() const;
    // A cheap look at every file of the database before a batch (a few
    // stat calls and the header); what: the line that names what was found.
    // While the folder's entries are as the last look found them all in
    // place (its change and modification times unmoved, and those old
    // enough that no later change can share them), the names are not looked
    // up again: the folder, the main file and its header, and the -wal.
    THistFiles LookAtFiles(std::string& what);
    // How old the folder's times must be to be taken as unmoved.
    static constexpr std::chrono::seconds kFolderSettled{1};
    // Renamed away and followed (LookAtFiles said MovedAway and it is not back).
    bool Away() const { return away_; }
    // The -wal holds frames: not emptied since the last commit.
    bool WalUsed() const { return walUsed_; }
    // After the -wal or -shm was deleted or replaced: every answered row
    // is written from the open handle (which still reads the deleted
    // journal) into the main file, which stays open; false with the reason
    // when that failed (nothing is lost while the service runs).
    bool WriteBack(std::string& error);
    // Closes the file, its journal written into it first, and renames it
    // (with any -wal and -shm) aside; the new name, or empty with the
    // reason in error.
    std::string SetAside(std::string& error);
    // The first bytes of the file still read as the header of a database in
    // WAL mode; problem: what is wrong. A cheap look before each batch: a file
    // overwritten from outside is noticed before anything is written into it.
    bool HeaderIntact(std::string& problem) const;
    // The main file as it is now, for HeaderIntact and Overwritten: one
    // fstat and one read of its header.
    struct TMainNow {
        bool Open = false;   // SQLite's handle of it was found
        long long Size = -1; // -1: unknown
        bool Timed = false;  // Changed and Modified are read
        struct timespec Changed {};
        struct timespec Modified {};
        unsigned char Header[44] = {};
        std::size_t HeaderRead = 0; // bytes of Header read from the file
    };
    TMainNow MainNow() const;
    bool HeaderIntact(const TMainNow& now, std::string& problem) const;
    bool Overwritten(const TMainNow& now, std::string& problem);
    // Where the open file is now (its name as the system gives it; " (deleted)"
    // at its end when it has none), or empty.
    std::string WhereNow() const;

    // Stores the rows in one transaction, all or none; a row whose run and
    // seq are stored already is left out (present: also a plain row whose
    // fields are all stored already). stored: rows new in the table.
    bool Insert(const std::vector<THistRow>& rows, std::string& error, int* stored = nullptr,
                bool present = false);
    // The last Insert, Upkeep, CheckStep or Open failed because the file is
    // damaged.
    bool FoundDamaged() const { return damaged_; }

    // One bounded step of the check that reads every page of the table and
    // of its indexes in turn (each step at most limit entries, from where
    // the last one ended); false when the round is done or a page could not
    // be read (error, FoundDamaged). StartCheck begins a new round.
    bool CheckStep(int limit, std::string& error);
    void StartCheck();

    // One bounded step of upkeep: removes at most limit of the oldest rows
    // before the Unix time (by their utc, through its index), else fills in
    // old rows, else gives back free pages. False when nothing was left to do
    // (or on failure).
    bool Upkeep(std::int64_t keepFromUtc, int limit, std::string& error);

    sqlite3* Handle() const { return db_; }
    // The descriptor of the main file beside SQLite's (-1: none).
    int Descriptor() const { return fd_; }

private:
    bool OpenAndCheck(const std::string& folder, std::string& error, std::string& notice);
    bool OpenFile(const std::string& path, bool create, std::string& error);
    bool Prepare(std::string& error);
    bool UpkeepStep(std::int64_t keepFromUtc, int limit, std::string& error);
    long long RemoveOldest(std::int64_t keepFromUtc, int limit, std::string& error);

    // The parts of LookAtFiles: every name (the main file's, its
    // companions', the check mark) then the contents; the main file's
    // header and times; the -wal's frames.
    THistFiles LookAtNames(std::string& what);
    THistFiles LookAtMain(std::string& what);
    THistFiles LookAtWal(std::string& what) const;
    void Hold(const std::vector<THistRow>& rows);
    // What the main file looks like after a write of the service's own.
    void NoteOwnWrite();
    // The last row when the journal was last written into the file whole,
    // and whether the main file alone (read without its journal) still
    // holds it: what decides whether it was written over.
    void NoteCheckpointed();
    // Another connection of SQLite wrote or checkpointed the file.
    void NoteOtherWrite();
    // A commit of another connection since the last look: the service's
    // last row is looked for (rowsGone_ says what is missing).
    void LookForOtherCommits();
    bool MainHoldsCheckpointed() const;
    // SQLite's handle of the main file, or null.
    sqlite3_file* MainFile() const;
    // The state of the journal as the shared memory holds it (empty:
    // unknown).
    std::string JournalState() const;
    // The mark beside the path that names where the followed file went.
    void MarkAway() const;
    void UnmarkAway() const;
    // A -wal left at the path with no file of its own there (its file was
    // renamed away and the service killed): written into the file it belongs
    // to when the mark names one that is found, else kept aside; notice says
    // which. False with the reason when it could not be moved.
    bool AdoptLeftJournal(const std::string& path, std::string& error, std::string& notice);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* present_ = nullptr;
    // The main file, open beside SQLite's handle only to see whether it
    // still has a name (closed after SQLite's: closing it first would drop
    // SQLite's locks).
    int fd_ = -1;
    // The -shm, open beside SQLite's handle to see whether another process
    // holds it (closed after SQLite's, as fd_).
    int shmFd_ = -1;
    int fence_ = -1; // SQLite's first lock of the -shm, held until Open took it over
    bool repairWaits_ = false;
    bool full_ = false;
    std::chrono::steady_clock::time_point catchUpUntil_{};
    // The last row when the journal was last written into the file whole.
    struct TCheckpointed {
        long long Rowid = 0, Run = 0, Seq = 0, Utc = 0;
        std::string Name;
    } checkpointed_;
    long long lastRun_ = 0, lastSeq_ = 0; // the last row with a run stored
    std::string commitSeen_; // the shared memory's header after the last commit looked at
    std::string rowsGone_;   // what a commit of another connection took, until told
    std::vector<THistRow> held_;
    long long heldDropped_ = 0;
    std::deque<THistRow> recent_;
    long long recentFirstRowid_ = 0;
    int walFrames_ = 0; // frames in the -wal after the last commit
    bool walUsed_ = false; // the -wal holds frames (not emptied since the last commit)
    bool away_ = false;
    bool noticeIsNews_ = false;
    std::chrono::steady_clock::time_point heldSince_{};
    long long checkpointedRowid_ = 0;
    // The main file as the service last left it.
    struct TSeen {
        long long Size = 0;
        unsigned char Counter[4] = {}; // header bytes 24..27
        unsigned char Cookie[4] = {};  // header bytes 40..43
        struct timespec Changed {};
        struct timespec Modified {};
        std::string Journal; // the shared memory's state after it (JournalState)
        bool Known = false;
    } seen_;
    // The folder when the last look found every name in place (Known), else
    // nothing: the next look then looks up every name.
    struct TFolderSeen {
        dev_t Device = 0;
        ino_t Inode = 0;
        struct timespec Changed {};
        struct timespec Modified {};
        bool Known = false;
    } folderSeen_;
    std::string folder_;
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    struct TCompanion {
        const char* Suffix;
        dev_t Device = 0;
        ino_t Inode = 0;
    };
    TCompanion companions_[2] = {{"-wal"}, {"-shm"}};
    int checkPart_ = -1; // the table or index the check reads; -1 no round
    sqlite3_value* checkKey_[3] = {};
    std::string asideAtOpen_;
    bool damaged_ = false;
    bool fillDone_ = false;
};

// SQLITE_OK when a check pragma ("PRAGMA quick_check(1)", "PRAGMA
// integrity_check(1)") says "ok", else SQLITE_CORRUPT or SQLite's error, with
// the first problem in problem.
int HistCheck(sqlite3* db, const char* pragma, std::string& problem);
// The first free "<path>.<why>-yyyymmdd-hhmmss[-n]" (nor its -wal).
std::string HistAsidePath(const std::string& path, const std::string& why);
// Copies what the descriptor reads (a file that may have no name any more)
// into a new owner-only file to; false with the reason.
bool HistCopyOpenFile(int fd, const std::string& to, std::string& error);
// The folder as a path prefix: "" stays "" (the working folder), otherwise a
// '/' is appended when missing.
std::string HistFolderPrefix(const std::string& folder);
// Unix time of a local second in this process's time zone (the first of two
// in the repeated autumn hour).
std::int64_t UtcOfLocalSecond(std::int64_t localSecond);
