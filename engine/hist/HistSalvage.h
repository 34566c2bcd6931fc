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
    long long Refused = 0; // read, but not copied: rows the service would refuse (SalvageHistRows)
    long long Twice = 0;   // read, but not copied: a row of that run and seq was copied already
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
// Rows the service would refuse at its door are not copied but counted
// (Refused): a text with a NUL, a run of 0, fields of the wrong type.
THistWalk SalvageHistRows(const std::string& fromPath, sqlite3* db);

// Lets a connection that only reads take a file shorter than its header
// says (a truncated copy) page by page instead of refusing it whole.
void ReadShortenedFile(sqlite3* db);

// A row as the walk gives it can be stored as the service takes rows.
bool HistRowTakeable(sqlite3_stmt* row);

// Copies the rows of the database at fromUri (an SQLite URI, read only) that
// db does not hold into db: of each engine run, those whose seq is above the
// highest db holds of that run (every row of a run it lacks), whatever their
// time; plain rows with a utc from fromUtc on or a rowid after afterRowid,
// but one whose fields db holds. Read: rows looked at; the count
// copied in copied.
THistWalk CopyMissingRows(const std::string& fromUri, sqlite3* db, std::int64_t fromUtc,
                          std::int64_t afterRowid, long long& copied);
