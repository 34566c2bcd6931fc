/*
 * Copies rows of the history table from one SQLite file into another, and can carry on past pages
 * of the source that cannot be read. A walk steps through the source by rowid and hands its rows
 * to a callback; where a step fails it searches for the next rowid a seek can reach and notes the
 * gap. The salvage builds on that walk and commits in batches, while the copy of missing rows
 * selects only what the target may lack and does so in one transaction. Both put a row through the
 * same check before inserting it, and both report counts and the error text in a THistWalk.
 */
#include "engine/hist/HistSalvage.h"

#include "engine/hist/HistSchema.h"

#include <sqlite3.h>

#include <climits>
#include <cstring>

namespace {

// The column order is a contract: column 0 is the rowid, and columns 1 to 11 are bound by the same
// numbers to the eleven parameters of the inserts below. A row without utc gets it from
// local_seconds, and its number from hist_number, so that function must be registered on the
// connection before this is prepared. CopyMissingRows swaps the texts "rowid >= ?1" and "ORDER BY
// rowid" for its own; if either were reworded here, its find would fail and the replace would
// throw.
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
    // Asks for the rowid alone, so 1 means that the seek got through, not that the row's other
    // columns can be read. If they cannot, the walk fails again on that row and starts another
    // search behind it.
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

void ReadShortenedFile(sqlite3* db) {
    // A file shorter than its header says is otherwise refused whole; only
    // read, never written through this connection.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    std::string ignored;
    ExecHistSql(db, "PRAGMA writable_schema = ON", ignored);
}

// Gives the readable rows to row in rowid order; row returns false to end the walk, which is not
// recorded as an error. Error is set here only when the select cannot be prepared: unreadable
// stretches go into Skipped and SkippedRanges, and to the skipped callback if there is one.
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
        // A statement that has failed or returned rows must be reset before it can be bound again.
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, last == INT64_MIN ? INT64_MIN : last + 1);
        int rc;
        bool stopped = false;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            last = sqlite3_column_int64(statement, 0);
            ++walk.Read;
            // The row is already counted in Read at this point, even if the callback turns it
            // down.
            if (!row(statement)) {
                stopped = true;
                break;
            }
        }
        if (stopped || rc == SQLITE_DONE) break;
        // A page it cannot read: the first rowid after it that a seek can
        // reach, by steps that double, then halving back to the first.
        THistSkipped range;
        // Taken before the search, whose own statements on this connection would replace the
        // message.
        range.Reason = sqlite3_errmsg(db);
        range.FirstId = last == INT64_MIN ? 1 : last + 1;
        const std::int64_t from = range.FirstId;
        // The search keeps bad at a rowid that failed and good at one that a seek got through. The
        // start counts as bad untested, so the next start is always further on. Say rowids 101 to
        // 150 lie on the lost page: from is 101, the seeks to 102, 103, 105, 109, 117 and 133
        // fail, and 165 succeeds. Halving between 133 and 165 tries 149, 157, 153, 151 and 150 and
        // ends with good at 151, so the range is 101-150.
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
        // With no row to go on from, the range is left open: INT64_MAX stands for the end and is
        // written as "end".
        range.LastId = reach > 0 ? next - 1 : INT64_MAX;
        ++walk.SkippedRanges;
        walk.Skipped += (walk.Skipped.empty() ? "" : "; ") + std::string("rowids ") +
                        std::to_string(range.FirstId) + "-" +
                        (range.LastId == INT64_MAX ? std::string("end") : std::to_string(range.LastId)) +
                        " (" + range.Reason + ")";
        if (skipped) skipped(range);
        if (reach <= 0) break;
        // Makes the next round bind exactly next, the row the search found.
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
    ReadShortenedFile(from);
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
    long long refused = 0, twice = 0;
    // This assignment replaces the whole of walk, so the counts of refused and repeated rows are
    // kept in locals and entered afterwards.
    walk = WalkReadableRows(from, [&](sqlite3_stmt* row) {
        if (!HistRowTakeable(row)) {
            ++refused;
            return true;
        }
        // A transaction is opened by the first row that needs one, so refused rows alone never
        // start one.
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
        // OR IGNORE drops a row that collides with one already there without reporting an error; a
        // change count of 0 is the only sign of it.
        if (sqlite3_changes(db) == 0) ++twice;
        if (++inTransaction >= kCopyTransaction) {
            inTransaction = 0;
            if (ExecHistSql(db, "COMMIT", error) != SQLITE_OK) return !(failed = true);
        }
        return true;
    });
    // Read counted the rows handed to the callback; this leaves those inserted. With 100 read, 3
    // refused and 2 already there, it becomes 95.
    walk.Read -= refused + twice;
    walk.Refused = refused;
    walk.Twice = twice;
    if (!failed && inTransaction > 0 && ExecHistSql(db, "COMMIT", error) != SQLITE_OK) failed = true;
    if (failed) {
        std::string ignored;
        // Undoes just the open batch; batches committed earlier stay in db. If no transaction is
        // open the rollback itself fails, hence the ignored text.
        ExecHistSql(db, "ROLLBACK", ignored);
        walk.Error = "cannot copy into the new file: " + error;
    }
    sqlite3_finalize(insert);
    sqlite3_close_v2(from);
    return walk;
}

bool HistRowTakeable(sqlite3_stmt* row) {
    // As the door takes rows: times as integers, texts without a NUL (the
    // variable may be missing), run and seq both missing or a run other
    // than 0 with its seq.
    const auto text = [row](int column, bool nullable) {
        // The type is asked before the text, since fetching the text may convert the value and a
        // number would then pass as text.
        const int type = sqlite3_column_type(row, column);
        if (type == SQLITE_NULL) return nullable;
        if (type != SQLITE_TEXT) return false;
        const unsigned char* value = sqlite3_column_text(row, column);
        const int bytes = sqlite3_column_bytes(row, column);
        return value && std::memchr(value, 0, static_cast<std::size_t>(bytes)) == nullptr;
    };
    if (sqlite3_column_type(row, 1) != SQLITE_INTEGER || sqlite3_column_type(row, 2) != SQLITE_INTEGER)
        return false;
    if (!text(3, false) || !text(4, true) || !text(5, false) || !text(6, false) || !text(8, false) ||
        !text(9, false))
        return false;
    const int run = sqlite3_column_type(row, 10), seq = sqlite3_column_type(row, 11);
    if (run == SQLITE_NULL) return seq == SQLITE_NULL;
    // So run 7 with seq 0 is taken, while run 0 with seq 5, or run 7 without a seq, is refused.
    return run == SQLITE_INTEGER && sqlite3_column_int64(row, 10) != 0 && seq == SQLITE_INTEGER;
}

// Everything goes in as one transaction: after an error db is as before and copied is 0. The
// limits fromUtc and afterRowid apply to rows without a run; rows with one are chosen by their
// seq.
THistWalk CopyMissingRows(const std::string& fromUri, sqlite3* db, std::int64_t fromUtc,
                          std::int64_t afterRowid, long long& copied) {
    THistWalk walk;
    copied = 0;
    sqlite3* from = nullptr;
    if (sqlite3_open_v2(fromUri.c_str(), &from, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        walk.Error = from ? sqlite3_errmsg(from) : "out of memory";
        sqlite3_close_v2(from);
        return walk;
    }
    RegisterHistNumber(from);
    // Rows of an engine run by their identity, whatever their time (a clock
    // set back): those above the highest seq db holds of their run, through
    // the index on (run, seq); plain rows by time and rowid.
    const auto where = [](const char* condition, const char* order) {
        std::string sql = kRows;
        sql.replace(sql.find("rowid >= ?1"), 11, condition);
        if (order) sql.replace(sql.find("ORDER BY rowid"), 14, order);
        return sql;
    };
    // Here utc is the stored column, not the derived value, so a row without it is taken by rowid
    // alone. With limits 1000 and 50, rowid 40 at utc 1200 and rowid 60 at utc 900 are both
    // selected, but rowid 40 without utc is not.
    const std::string plainRows = where("run IS NULL AND (utc >= ?1 OR rowid > ?2)", nullptr);
    const std::string runRows = where("run = ?1 AND seq > ?2", "ORDER BY run, seq");
    sqlite3_stmt* plain = nullptr;
    sqlite3_stmt* ofRun = nullptr;
    sqlite3_stmt* nextRun = nullptr;
    sqlite3_stmt* highest = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* present = nullptr;
    std::string error;
    if (sqlite3_prepare_v2(from, plainRows.c_str(), -1, &plain, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(from, runRows.c_str(), -1, &ofRun, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(from, "SELECT run FROM history WHERE run > ?1 ORDER BY run LIMIT 1", -1, &nextRun,
                           nullptr) != SQLITE_OK) {
        walk.Error = sqlite3_errmsg(from);
    } else if (sqlite3_prepare_v2(db,
                                  "INSERT OR IGNORE INTO history(local_seconds, utc, name, variable, kind,"
                                  " value, number, text, source, run, seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?,"
                                  " ?, ?)",
                                  -1, &insert, nullptr) != SQLITE_OK ||
               sqlite3_prepare_v2(db,
                                  "SELECT 1 FROM history WHERE name = ?3 AND local_seconds = ?1 AND run IS NULL"
                                  " AND value = ?6 AND text = ?8 AND source = ?9 AND kind = ?5 LIMIT 1",
                                  -1, &present, nullptr) != SQLITE_OK ||
               sqlite3_prepare_v2(db, "SELECT max(seq) FROM history WHERE run = ?1", -1, &highest, nullptr) !=
                   SQLITE_OK ||
               ExecHistSql(db, "BEGIN IMMEDIATE", error) != SQLITE_OK) {
        walk.Error = error.empty() ? sqlite3_errmsg(db) : error;
    } else {
        // Every row select gives that db lacks; false when the copy failed.
        const auto copy = [&](sqlite3_stmt* select) {
            int rc;
            while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
                ++walk.Read;
                if (!HistRowTakeable(select)) {
                    ++walk.Refused;
                    continue;
                }
                // A row without a run has no identity to collide on, so it is looked up by its
                // contents. The lookup's parameters carry the select's column numbers, which lets
                // one index serve both. It also sees rows inserted earlier in this transaction.
                if (sqlite3_column_type(select, 10) == SQLITE_NULL) {
                    sqlite3_reset(present);
                    for (int column : {1, 3, 5, 6, 8, 9})
                        sqlite3_bind_value(present, column, sqlite3_column_value(select, column));
                    if (sqlite3_step(present) == SQLITE_ROW) continue;
                }
                for (int column = 1; column < HistWalkColumns; ++column)
                    sqlite3_bind_value(insert, column, sqlite3_column_value(select, column));
                const int done = sqlite3_step(insert);
                sqlite3_reset(insert);
                if (done != SQLITE_DONE) {
                    error = sqlite3_errmsg(db);
                    return false;
                }
                copied += sqlite3_changes(db);
            }
            if (rc != SQLITE_DONE) {
                walk.Error = sqlite3_errmsg(from);
                return false;
            }
            return true;
        };
        sqlite3_bind_int64(plain, 1, fromUtc);
        sqlite3_bind_int64(plain, 2, afterRowid);
        bool done = copy(plain);
        std::int64_t run = INT64_MIN;
        // Steps from one run number to the next higher one; rows with a NULL run never satisfy the
        // comparison.
        while (done) {
            sqlite3_reset(nextRun);
            sqlite3_bind_int64(nextRun, 1, run);
            const int rc = sqlite3_step(nextRun);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                walk.Error = sqlite3_errmsg(from);
                break;
            }
            run = sqlite3_column_int64(nextRun, 0);
            sqlite3_reset(highest);
            sqlite3_bind_int64(highest, 1, run);
            // max(seq) gives a row even when db holds nothing of the run, but with NULL in it, so
            // the type decides. If db holds run 7 up to seq 40 and the source goes to 55, then 41
            // to 55 are selected; if db holds none, INT64_MIN lets the whole run through.
            const bool held = sqlite3_step(highest) == SQLITE_ROW && sqlite3_column_type(highest, 0) != SQLITE_NULL;
            const std::int64_t above = held ? sqlite3_column_int64(highest, 0) : INT64_MIN;
            sqlite3_reset(highest);
            sqlite3_reset(ofRun);
            sqlite3_bind_int64(ofRun, 1, run);
            sqlite3_bind_int64(ofRun, 2, above);
            done = copy(ofRun);
            if (run == INT64_MAX) break;
        }
        // Failures on db arrive in error, failures reading the source in walk.Error; joined here,
        // either one prevents the commit and leads to the rollback.
        if (!error.empty()) walk.Error = "cannot copy: " + error;
        if (walk.Error.empty() && ExecHistSql(db, "COMMIT", error) != SQLITE_OK) walk.Error = error;
        if (!walk.Error.empty()) {
            std::string ignored;
            ExecHistSql(db, "ROLLBACK", ignored);
            copied = 0;
        }
    }
    // Statements that were never prepared are still null, which sqlite3_finalize accepts. They are
    // finalized before the source is closed.
    for (sqlite3_stmt* statement : {plain, ofRun, nextRun, highest, insert, present})
        sqlite3_finalize(statement);
    sqlite3_close_v2(from);
    return walk;
}
