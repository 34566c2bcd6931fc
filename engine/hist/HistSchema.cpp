/*
 * Creates the history table in a new SQLite file or upgrades one of the first schema, and turns
 * value texts into numbers. EnsureHistSchema has to succeed first: it makes the quick changes in
 * one transaction and notes in history_fill which rowids still lack utc and number. FillOldRows
 * then works through that range one bounded step per call, keeping its position in the database,
 * so a restart resumes where the last commit left it. Its UPDATE reaches the C++ number parsing
 * through the SQL function hist_number.
 */
#include "engine/hist/HistSchema.h"

#include "common/NumberParse.h"

#include <sqlite3.h>

#include <cmath>

namespace {

// Run only when no history table exists, as it has no IF NOT EXISTS. No column is declared as
// primary key, so the rows keep SQLite's implicit rowid, which the view shows as id.
constexpr const char* kTable = "CREATE TABLE history ("
                               " local_seconds INTEGER NOT NULL,"
                               " utc INTEGER,"
                               " name TEXT NOT NULL,"
                               " variable TEXT,"
                               " kind TEXT NOT NULL,"
                               " value TEXT NOT NULL,"
                               " number REAL,"
                               " text TEXT NOT NULL,"
                               " source TEXT NOT NULL,"
                               " run INTEGER,"
                               " seq INTEGER);";

// Partial indexes: a migrated file builds them from a scan, without sorting
// millions of empty entries.
constexpr const char* kIndexes =
    "CREATE INDEX IF NOT EXISTS history_name_time ON history(name, local_seconds);"
    "CREATE INDEX IF NOT EXISTS history_utc ON history(utc) WHERE utc IS NOT NULL;"
    "CREATE UNIQUE INDEX IF NOT EXISTS history_identity ON history(run, seq) WHERE run IS NOT NULL;"
    "CREATE TABLE IF NOT EXISTS history_fill (next INTEGER NOT NULL, last INTEGER NOT NULL);"
    "DROP VIEW IF EXISTS history_local;"
    "CREATE VIEW history_local AS SELECT rowid AS id,"
    " datetime(local_seconds, 'unixepoch') AS local_time, datetime(utc, 'unixepoch') AS utc_time,"
    " name, variable, kind, value, number, text, source FROM history;";

// The first schema, for files written before.
constexpr const char* kFromFirst = "ALTER TABLE history RENAME COLUMN time TO local_seconds;"
                                   "ALTER TABLE history ADD COLUMN utc INTEGER;"
                                   "ALTER TABLE history ADD COLUMN variable TEXT;"
                                   "ALTER TABLE history ADD COLUMN number REAL;"
                                   "ALTER TABLE history ADD COLUMN run INTEGER;"
                                   "ALTER TABLE history ADD COLUMN seq INTEGER;";

// The first column of the first row as an integer; fallback without one.
bool QueryInt(sqlite3* db, const char* sql, std::int64_t& value, std::string& error) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        // Without a row, value keeps what the caller put in it; FillOldRows relies on this with
        // its starting values 0 and -1.
        if (rc == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) error = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return rc == SQLITE_OK;
}

// A NULL value gives NULL; a NULL kind counts as no text kind, so its value is still parsed.
void SqlNumber(sqlite3_context* context, int, sqlite3_value** arguments) {
    const unsigned char* text = sqlite3_value_text(arguments[0]);
    const unsigned char* kind = sqlite3_value_text(arguments[1]);
    double number = 0;
    if (text && !(kind && HistTextKind(reinterpret_cast<const char*>(kind))) &&
        HistNumber(reinterpret_cast<const char*>(text), number))
        sqlite3_result_double(context, number);
    else
        sqlite3_result_null(context);
}

} // namespace

int ExecHistSql(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    // error is written only on failure, so an earlier text in it survives a success.
    if (rc != SQLITE_OK) error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc;
}

// A failed query also gives 0, so a caller cannot tell it from a real 0.
std::int64_t HistIntOf(sqlite3* db, const char* sql) {
    std::int64_t value = 0;
    std::string ignored;
    QueryInt(db, sql, value, ignored);
    return value;
}

bool HistNumber(const std::string& value, double& number) {
    const std::optional<double> parsed = ParseDecimal(value, DecimalMark::DotOrComma, true);
    // Infinity and NaN count as no number; number is left untouched whenever the answer is false.
    if (!parsed || !std::isfinite(*parsed)) return false;
    number = *parsed;
    return true;
}

bool HistTextKind(const std::string& kind) {
    return kind == "T" || kind == "5";
}

void RegisterHistNumber(sqlite3* db) {
    sqlite3_create_function(db, "hist_number", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SqlNumber,
                            nullptr, nullptr);
}

// user_version is 0 both in a new file and in one that never set it, so the version alone does not
// decide: the presence of the table and of its time column picks the step.
bool EnsureHistSchema(sqlite3* db, std::string& error) {
    std::int64_t version = 0, tables = 0, hasTime = 0;
    if (!QueryInt(db, "PRAGMA user_version", version, error)) return false;
    if (version > HistSchemaVersion) {
        error = "written by a newer DravixHist (schema " + std::to_string(version) + ")";
        return false;
    }
    if (version == HistSchemaVersion) return true;
    if (!QueryInt(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'history'", tables,
                  error))
        return false;
    if (tables > 0 && !QueryInt(db, "SELECT count(*) FROM pragma_table_info('history') WHERE name = 'time'",
                                hasTime, error))
        return false;
    // The version number is set in the same transaction as the columns and indexes, so an
    // interrupted upgrade leaves the old schema with its old version and the next opening starts
    // it afresh.
    if (ExecHistSql(db, "BEGIN IMMEDIATE", error) != SQLITE_OK) return false;
    std::string steps;
    if (tables == 0) {
        steps = kTable;
    } else if (hasTime > 0) {
        // The old rows get utc and number later, in bounded steps (FillOldRows).
        steps = std::string(kFromFirst) +
                "CREATE TABLE IF NOT EXISTS history_fill (next INTEGER NOT NULL, last INTEGER NOT NULL);"
                "INSERT INTO history_fill SELECT 1, coalesce(max(rowid), 0) FROM history;";
    } else {
        error = "history has columns this program does not know";
        // steps is still empty and only takes the message of the ROLLBACK here, so that error
        // keeps the reason set above.
        ExecHistSql(db, "ROLLBACK", steps);
        return false;
    }
    // Comes after the table steps, because the indexes and the view name columns that those steps
    // add or rename.
    steps += kIndexes;
    steps += "PRAGMA user_version = " + std::to_string(HistSchemaVersion) + ";";
    if (ExecHistSql(db, steps.c_str(), error) != SQLITE_OK || ExecHistSql(db, "COMMIT", error) != SQLITE_OK) {
        std::string ignored;
        // sqlite3_exec stops at the first failing statement and can leave the transaction open,
        // which would make a later BEGIN on this connection fail.
        ExecHistSql(db, "ROLLBACK", ignored);
        return false;
    }
    return true;
}

bool FillOldRows(sqlite3* db, int limit, std::string& error) {
    std::int64_t next = 0, last = -1;
    if (!QueryInt(db, "SELECT next FROM history_fill", next, error) ||
        !QueryInt(db, "SELECT last FROM history_fill", last, error))
        return false;
    // Nothing to fill: a file created with this schema has an empty history_fill (0 > -1), and a
    // migrated empty table has the range 1 to 0.
    if (next > last) return false;
    RegisterHistNumber(db);
    sqlite3_stmt* statement = nullptr;
    // The 'utc' modifier reads local_seconds as local time in the process's time zone: one hour
    // ahead of UTC, 3600 becomes 0. Rows that have a utc already are left alone.
    const char* sql =
        "UPDATE history SET utc = CAST(strftime('%s', local_seconds, 'unixepoch', 'utc') AS INTEGER),"
        " number = hist_number(value, kind) WHERE rowid BETWEEN ?1 AND ?2 AND utc IS NULL";
    // With last 2500 and limit 1000 the steps end at 1000, 2000 and 2500, and the third answers
    // false. limit must be at least 1, or next would not advance.
    const std::int64_t to = std::min(last, next + limit - 1);
    if (ExecHistSql(db, "BEGIN IMMEDIATE", error) != SQLITE_OK) return false;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(statement, 1, next);
        sqlite3_bind_int64(statement, 2, to);
        rc = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    }
    sqlite3_finalize(statement);
    // Committed together with the rows it covers, so a failed step is repeated whole. Rowids
    // missing from the range just match nothing.
    const std::string advance = "UPDATE history_fill SET next = " + std::to_string(to + 1);
    if (rc != SQLITE_OK || ExecHistSql(db, advance.c_str(), error) != SQLITE_OK ||
        ExecHistSql(db, "COMMIT", error) != SQLITE_OK) {
        // A failed prepare or step has set no text yet; it is fetched before the ROLLBACK, which
        // would replace the connection's message.
        if (error.empty()) error = sqlite3_errmsg(db);
        std::string ignored;
        ExecHistSql(db, "ROLLBACK", ignored);
        return false;
    }
    // False with an empty error means the range is finished; after a failure error holds the
    // reason.
    return to < last;
}
