#pragma once
// history.sqlite in a folder (HistSchema.h): WAL with synchronous=FULL, so a
// committed batch survives a crash and a power cut; owner-only; incremental
// auto-vacuum in new files. Opening reads only the schema (no scan of the
// table). A file that SQLite finds damaged when it is opened or written is
// checked, renamed aside (never written over) and a new one is started.

#include "engine/hist/HistRow.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

inline constexpr const char* HistDatabaseName = "history.sqlite";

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
    const std::string& Folder() const { return folder_; }

    // The file at the path is still the one open (not deleted, not replaced).
    bool StillAtPath() const;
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
    // The last Insert, Upkeep or Open failed because the file is damaged.
    bool FoundDamaged() const { return damaged_; }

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
    bool damaged_ = false;
    bool fillDone_ = false;
};

// The folder as a path prefix: "" stays "" (the working folder), otherwise a
// '/' is appended when missing.
std::string HistFolderPrefix(const std::string& folder);
// Unix time of a local second in this process's time zone (the first of two
// in the repeated autumn hour).
std::int64_t UtcOfLocalSecond(std::int64_t localSecond);
