#include "engine/hist/HistSalvage.h"

#include "engine/hist/HistSchema.h"

#include <sqlite3.h>

#include <climits>

namespace {

constexpr const char* kRows =
    "SELECT rowid, local_seconds,"
    " coalesce(utc, CAST(strftime('%s', local_seconds, 'unixepoch', 'utc') AS INTEGER)),"
    " name, variable, kind, value, CASE WHEN utc IS NULL THEN hist_number(value, kind) ELSE number END,"
    " text, source, run, seq FROM history WHERE rowid >= ?1 ORDER BY rowid";

// Rows copied in one transaction of the new file.
constexpr int kCopyTransaction = 5000;

// Whether a seek to the first rowid at or after id can be read: 1 a row, 0
// none left, -1 the seek met a page it cannot read.
int Reachable(sqlite3* db, std::int64_t id, std::int64_t& found) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT rowid FROM history WHERE rowid >= ?1 ORDER BY rowid LIMIT 1", -1,
                           &statement, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_bind_int64(statement, 1, id);
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) found = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
}

} // namespace

THistWalk WalkReadableRows(sqlite3* db, const std::function<bool(sqlite3_stmt*)>& row,
                           const std::function<void(const THistSkipped&)>& skipped) {
    THistWalk walk;
    RegisterHistNumber(db);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, kRows, -1, &statement, nullptr) != SQLITE_OK) {
        walk.Error = sqlite3_errmsg(db);
        return walk;
    }
    // A seek to "rowid >= next" starts on the page of next itself; one to
    // "rowid > last" would start on the page of last, which may be the one
    // that cannot be read.
    std::int64_t last = INT64_MIN;
    for (;;) {
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, last == INT64_MIN ? INT64_MIN : last + 1);
        int rc;
        bool stopped = false;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            last = sqlite3_column_int64(statement, 0);
            ++walk.Read;
            if (!row(statement)) {
                stopped = true;
                break;
            }
        }
        if (stopped || rc == SQLITE_DONE) break;
        // A page it cannot read: the first rowid after it that a seek can
        // reach, by steps that double, then halving back to the first.
        THistSkipped range;
        range.Reason = sqlite3_errmsg(db);
        range.FirstId = last == INT64_MIN ? 1 : last + 1;
        const std::int64_t from = range.FirstId;
        std::int64_t bad = from, good = INT64_MAX, next = 0;
        int reach = -1;
        for (std::int64_t step = 1; step > 0 && step < (std::int64_t(1) << 62); step *= 2) {
            std::int64_t found = 0;
            reach = Reachable(db, from + step, found);
            if (reach < 0) {
                bad = from + step;
                continue;
            }
            good = from + step;
            next = found;
            break;
        }
        if (reach < 0) good = INT64_MAX;
        while (reach >= 0 && good - bad > 1) {
            const std::int64_t middle = bad + (good - bad) / 2;
            std::int64_t found = 0;
            const int at = Reachable(db, middle, found);
            if (at < 0) {
                bad = middle;
            } else {
                good = middle;
                reach = at;
                if (at > 0) next = found;
            }
        }
        range.LastId = reach > 0 ? next - 1 : INT64_MAX;
        ++walk.SkippedRanges;
        walk.Skipped += (walk.Skipped.empty() ? "" : "; ") + std::string("rowids ") +
                        std::to_string(range.FirstId) + "-" +
                        (range.LastId == INT64_MAX ? std::string("end") : std::to_string(range.LastId)) +
                        " (" + range.Reason + ")";
        if (skipped) skipped(range);
        if (reach <= 0) break;
        last = next - 1;
    }
    sqlite3_finalize(statement);
    return walk;
}

THistWalk SalvageHistRows(const std::string& fromPath, sqlite3* db) {
    THistWalk walk;
    sqlite3* from = nullptr;
    // Opened for writing, though only read: its journal is read with it and
    // removed on closing, as by the service before.
    if (sqlite3_open_v2(fromPath.c_str(), &from, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        walk.Error = from ? sqlite3_errmsg(from) : "out of memory";
        sqlite3_close_v2(from);
        return walk;
    }
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT OR IGNORE INTO history(local_seconds, utc, name, variable, kind, value,"
                           " number, text, source, run, seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr) != SQLITE_OK) {
        walk.Error = sqlite3_errmsg(db);
        sqlite3_close_v2(from);
        return walk;
    }
    std::string error;
    int inTransaction = 0;
    bool failed = false;
    walk = WalkReadableRows(from, [&](sqlite3_stmt* row) {
        if (inTransaction == 0 && ExecHistSql(db, "BEGIN IMMEDIATE", error) != SQLITE_OK)
            return !(failed = true);
        for (int column = 1; column < HistWalkColumns; ++column)
            sqlite3_bind_value(insert, column, sqlite3_column_value(row, column));
        const int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(db);
            return !(failed = true);
        }
        if (++inTransaction >= kCopyTransaction) {
            inTransaction = 0;
            if (ExecHistSql(db, "COMMIT", error) != SQLITE_OK) return !(failed = true);
        }
        return true;
    });
    if (!failed && inTransaction > 0 && ExecHistSql(db, "COMMIT", error) != SQLITE_OK) failed = true;
    if (failed) {
        std::string ignored;
        ExecHistSql(db, "ROLLBACK", ignored);
        walk.Error = "cannot copy into the new file: " + error;
    }
    sqlite3_finalize(insert);
    sqlite3_close_v2(from);
    return walk;
}
