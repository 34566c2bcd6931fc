#pragma once
// history.sqlite in a folder: one table of the six fields of a change with an
// index on name and time, WAL mode, owner-only. A file that SQLite finds
// damaged is renamed aside (never written over) and a new one is started.

#include "engine/hist/HistRow.h"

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

    // Opens (creates) folder/history.sqlite; the folder must exist. False with
    // the reason in error. notice: what was done to a damaged file, or empty.
    bool Open(const std::string& folder, std::string& error, std::string& notice);
    // Opens an existing file read-only (export); false with the reason.
    bool OpenForReading(const std::string& folder, std::string& error);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& Folder() const { return folder_; }

    // Appends the rows in one transaction: all or none.
    bool Insert(const std::vector<THistRow>& rows, std::string& error);
    // Deletes the rows older than the local second; the count, -1 on failure.
    long long DeleteBefore(std::int64_t localSecond, std::string& error);

    sqlite3* Handle() const { return db_; }

private:
    bool OpenFile(const std::string& path, bool create, std::string& error);
    bool Prepare(std::string& error);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::string folder_;
};

// The folder as a path prefix: "" stays "" (the working folder), otherwise a
// '/' is appended when missing.
std::string HistFolderPrefix(const std::string& folder);
