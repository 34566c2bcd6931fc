#pragma once
// The rows of a damaged history.sqlite that can still be read: the table is
// walked by rowid, and where a page cannot be read the walk probes ahead for
// the next rowid it can reach, names the range it skipped and goes on past it.

#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// Columns of a row as the walk gives them: 0 rowid, then local_seconds, utc
// (filled in from local_seconds when it is NULL), name, variable, kind,
// value, number (read from value when utc was NULL), text, source, run, seq.
inline constexpr int HistWalkColumns = 12;

struct THistSkipped {
    std::int64_t FirstId = 0; // rowids of the range that could not be read
    std::int64_t LastId = 0;  // INT64_MAX: up to the end of the table
    std::string Reason;
};

struct THistWalk {
    long long Read = 0;
    long long SkippedRanges = 0;
    std::string Skipped; // "rowids a-b (reason); ..." of the ranges skipped
    std::string Error;   // set when the table could not be read at all
};

// Calls row for every row that can be read, in rowid order, and skipped for
// every range that cannot; row may stop the walk by answering false.
THistWalk WalkReadableRows(sqlite3* db, const std::function<bool(sqlite3_stmt*)>& row,
                           const std::function<void(const THistSkipped&)>& skipped = {});

// Copies every row that can be read from the file at fromPath into db (the
// service's new file; a row whose run and seq it holds already is left
// out), in transactions of some thousand rows.
THistWalk SalvageHistRows(const std::string& fromPath, sqlite3* db);
