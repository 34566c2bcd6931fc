#pragma once
// The table of history.sqlite, its indexes and view, and the step from the
// first schema (six columns, "time" in local seconds) to this one.
//
// history (user_version 2):
//   local_seconds INTEGER  the engine's wall clock as seconds since 1970 (the
//                          "time" the engine sends): no Unix time (1-2 hours
//                          off one in Central Europe); read as UTC it gives
//                          the engine's local date and time
//   utc           INTEGER  Unix time (UTC) of the change; NULL for old rows
//                          until they are filled in
//   name          TEXT     the object's name
//   variable      TEXT     the variable's own name when the change is not the
//                          object's value, else NULL
//   kind          TEXT     the object's kind letter, or the variable's value
//                          type code for other variables
//   value         TEXT     the number as the engine sent it
//   number        REAL     that number as a number (NULL when it is none,
//                          and for a text's row: HistTextKind)
//   text          TEXT     the value's text form
//   source        TEXT     the change source
//   run, seq      INTEGER  the engine run and its sequence number: one row
//                          per change, a resent change is not stored again
// history_local: the same rows with local_time and utc_time as text.

#include <cstdint>
#include <string>

struct sqlite3;

inline constexpr int HistSchemaVersion = 2;

// Runs SQL without results; the SQLite code, with the reason in error.
int ExecHistSql(sqlite3* db, const char* sql, std::string& error);
// The first column of the first row as an integer; 0 without one.
std::int64_t HistIntOf(sqlite3* db, const char* sql);

// Creates the table in a new file, or brings a file of the first schema up to
// this one (cheap steps only: columns and the partial indexes; old rows get
// utc and number by FillOldRows later). False with the reason.
bool EnsureHistSchema(sqlite3* db, std::string& error);

// Fills utc and number in at most limit old rows; false when none is left
// (or on failure, with the reason).
bool FillOldRows(sqlite3* db, int limit, std::string& error);

// The number in a value text ("21.5", "21,5", "-3", "2.5e-3"); false when it
// is none.
bool HistNumber(const std::string& value, double& number);
// The kind of a text's row: a text object's letter "T", or the value type
// code 5 of a text variable; its value (the engine sends 0) is no number.
bool HistTextKind(const std::string& kind);
// Makes hist_number(value, kind) known to a connection: the number of a row
// as HistNumber and HistTextKind give it, or NULL.
void RegisterHistNumber(sqlite3* db);
