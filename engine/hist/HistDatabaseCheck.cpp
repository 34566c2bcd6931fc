// THistDatabase: the check of every page in bounded steps, and SQLite's
// check pragmas.

#include "engine/hist/HistDatabase.h"
#include "engine/hist/HistDatabaseParts.h"

#include "engine/hist/HistSchema.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>

using namespace histdb;

namespace {

// The time one step of the check takes at most (besides its entries).
constexpr std::chrono::milliseconds kCheckBudget{3};

} // namespace

int HistCheck(sqlite3* db, const char* pragma, std::string& problem) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, pragma, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            const std::string answer = text ? reinterpret_cast<const char*>(text) : "";
            rc = answer == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
            if (rc != SQLITE_OK) problem = answer;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    // Taken before the finalize, while the connection's message still belongs to this statement. A
    // problem already filled in is kept.
    if (rc != SQLITE_OK && problem.empty()) problem = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return rc;
}

// Puts the check back to the start of the table, also in the middle of a run; CheckStep does
// nothing until this has been called.
void THistDatabase::StartCheck() {
    for (sqlite3_value*& key : checkKey_) {
        sqlite3_value_free(key);
        key = nullptr;
    }
    checkPart_ = 0;
}

// True asks for another call; false means finished, failed, not started or held back by a waiting
// repair, and only a failure fills error. limit must be positive, as a part ends when fewer rows
// than that come back.
bool THistDatabase::CheckStep(int limit, std::string& error) {
    if (repairWaits_) return false;
    // The table by rowid, then each index by its columns: every page read in
    // turn, each step from where the last one ended.
    static const struct {
        const char* Sql;
        int Keys;
    } parts[] = {
        {"SELECT rowid, local_seconds, utc, name, variable, kind, value, number, text, source, run, seq"
         " FROM history WHERE rowid > ?1 ORDER BY rowid LIMIT ?4",
         1},
        {"SELECT utc, rowid FROM history INDEXED BY history_utc WHERE utc IS NOT NULL AND"
         " (utc, rowid) > (?1, ?2) ORDER BY utc, rowid LIMIT ?4",
         2},
        {"SELECT name, local_seconds, rowid FROM history INDEXED BY history_name_time WHERE"
         " (name, local_seconds, rowid) > (?1, ?2, ?3) ORDER BY name, local_seconds, rowid LIMIT ?4",
         3},
        {"SELECT run, seq FROM history INDEXED BY history_identity WHERE run IS NOT NULL AND"
         " (run, seq) > (?1, ?2) ORDER BY run, seq LIMIT ?4",
         2},
    };
    if (!db_ || checkPart_ < 0) return false;
    const auto& part = parts[checkPart_];
    sqlite3_stmt* statement = nullptr;
    // Prepared and finalized within each step, so no read transaction stays open between calls.
    int rc = sqlite3_prepare_v2(db_, part.Sql, -1, &statement, nullptr);
    int read = 0;
    if (rc == SQLITE_OK) {
        for (int i = 0; i < part.Keys; ++i) {
            if (checkKey_[i])
                sqlite3_bind_value(statement, i + 1, checkKey_[i]);
            else if (checkPart_ == 2 && i == 0)
                sqlite3_bind_text(statement, 1, "", 0, SQLITE_STATIC);
            else
                sqlite3_bind_int64(statement, i + 1, INT64_MIN);
        }
        // The limit is ?4 in each query, however many keys come before it.
        sqlite3_bind_int(statement, 4, limit);
        const auto started = std::chrono::steady_clock::now();
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            ++read;
            if (checkPart_ == 0)
                for (int column = 1; column < 12; ++column)
                    sqlite3_column_bytes(statement, column); // reads the record whole
            for (int i = 0; i < part.Keys; ++i) {
                sqlite3_value_free(checkKey_[i]);
                // Copied because a column's value is gone after the next sqlite3_step. Saved at
                // each row, so a step cut short resumes right behind it.
                checkKey_[i] = sqlite3_value_dup(sqlite3_column_value(statement, i));
            }
            // Its own budget of time too: a busy machine makes entries dear.
            if (read % 256 == 0 && std::chrono::steady_clock::now() - started >= kCheckBudget) {
                // Stopped by time, the part is not over: with a limit of 1000, a stop at row 256
                // must not reach the row count test below.
                sqlite3_finalize(statement);
                return true;
            }
        }
    }
    // A failed prepare lands here too.
    if (rc != SQLITE_DONE) {
        error = SqlError(db_, "check");
        damaged_ = Damaged(sqlite3_extended_errcode(db_)) || Damaged(rc);
        sqlite3_finalize(statement);
        // A failure ends the whole check, not just this part.
        checkPart_ = -1;
        return false;
    }
    sqlite3_finalize(statement);
    // With 1000 rows and a limit of 500, the steps read 500, 500 and 0; only the last moves on.
    if (read < limit) {
        // The next part has other key columns, so these values must not carry over.
        for (sqlite3_value*& key : checkKey_) {
            sqlite3_value_free(key);
            key = nullptr;
        }
        if (++checkPart_ >= static_cast<int>(std::size(parts))) {
            checkPart_ = -1;
            return false;
        }
    }
    return true;
}
