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

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

inline constexpr const char* HistDatabaseName = "history.sqlite";
// Beside the database: a reader (the export) that met a page it cannot read
// leaves this file, so the service sets the file aside at its next batch.
inline constexpr const char* HistCheckMarkName = "history.sqlite.check";

// What the look at a database's files before a batch found.
enum class THistFiles {
    Intact,
    Moved,         // the main file is gone from its path or another file is there
    CompanionGone, // its -wal or -shm was deleted or replaced
    Damaged,       // the header of the main file was overwritten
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
    // damaged file or a leftover -wal/-shm, or empty. check: the whole file is
    // checked first (after a write found it damaged).
    bool Open(const std::string& folder, std::string& error, std::string& notice, bool check = false);
    // Opens an existing file read-only (export); false with the reason.
    bool OpenForReading(const std::string& folder, std::string& error);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    // Where Open put a file it found damaged (a new one was started), or
    // empty.
    const std::string& AsideAtOpen() const { return asideAtOpen_; }
    const std::string& Path() const { return path_; }
    const std::string& Folder() const { return folder_; }

    // The file at the path is still the one open (not deleted, not replaced).
    bool StillAtPath() const;
    // A cheap look at every file of the database before a batch (a few
    // stat calls and the header); what: the line that names what was found.
    THistFiles LookAtFiles(std::string& what) const;
    // After the -wal or -shm was deleted or replaced: every answered row
    // is written from the open handle (which still reads the deleted
    // journal) into the main file and the file closed; false with the
    // reason when that failed (the file stays open: nothing is lost while
    // the service runs).
    bool WriteBackAndClose(std::string& error);
    // Closes the file, its journal written into it first, and renames it
    // (with any -wal and -shm) aside; the new name, or empty with the
    // reason in error.
    std::string SetAside(std::string& error);
    // The first bytes of the file still read as the header of a database in
    // WAL mode; problem: what is wrong. A cheap look before each batch: a file
    // overwritten from outside is noticed before anything is written into it.
    bool HeaderIntact(std::string& problem) const;
    // Closes a file that was deleted or replaced: its journal is written into
    // it and emptied first, since SQLite leaves the journal of a moved file
    // behind, where the next file at the path would take it for its own.
    void CloseMoved();

    // Stores the rows in one transaction, all or none; a row whose run and
    // seq are stored already is left out. stored: rows new in the table.
    bool Insert(const std::vector<THistRow>& rows, std::string& error, int* stored = nullptr);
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

private:
    bool OpenFile(const std::string& path, bool create, std::string& error);
    bool Prepare(std::string& error);
    bool UpkeepStep(std::int64_t keepFromUtc, int limit, std::string& error);
    long long RemoveOldest(std::int64_t keepFromUtc, int limit, std::string& error);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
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

// The folder as a path prefix: "" stays "" (the working folder), otherwise a
// '/' is appended when missing.
std::string HistFolderPrefix(const std::string& folder);
// Unix time of a local second in this process's time zone (the first of two
// in the repeated autumn hour).
std::int64_t UtcOfLocalSecond(std::int64_t localSecond);
