// THistDatabase: writing batches, the rows held since the last checkpoint,
// the checkpoints and the upkeep's steps.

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

// Pages given back to the file system in one upkeep step.
constexpr int kVacuumPages = 256;

} // namespace

bool THistDatabase::Insert(const std::vector<THistRow>& rows, std::string& error, int* stored, bool present) {
    if (stored) *stored = 0;
    if (!db_) {
        error = "no database open";
        return false;
    }
    if (repairWaits_) {
        error = "a repair of its journal waits until no other program holds the database";
        return false;
    }
    full_ = false;
    // Catching up after a full disk: the journal goes into the file before
    // each batch, so the backlog does not pile up in the -wal again.
    if (CatchingUp() && walUsed_) Checkpoint(true);
    int rc = ExecHistSql(db_, "BEGIN IMMEDIATE", error);
    if (rc == SQLITE_OK) {
        // A commit of another connection between the look before the batch
        // and this transaction is looked at too: nothing is written over a
        // restore until the rows it took are told and written again.
        LookForOtherCommits();
        if (!rowsGone_.empty()) {
            ExecHistSql(db_, "ROLLBACK", error);
            error = rowsGone_;
            return false;
        }
    }
    int added = 0;
    long long firstStored = 0;
    std::vector<const THistRow*> storedRows;
    for (size_t i = 0; rc == SQLITE_OK && i < rows.size(); ++i) {
        const THistRow& row = rows[i];
        if (present && row.Run == 0) {
            sqlite3_reset(present_);
            sqlite3_bind_text(present_, 1, row.Name.data(), static_cast<int>(row.Name.size()), SQLITE_STATIC);
            sqlite3_bind_int64(present_, 2, row.Time);
            sqlite3_bind_text(present_, 3, row.Value.data(), static_cast<int>(row.Value.size()), SQLITE_STATIC);
            sqlite3_bind_text(present_, 4, row.Text.data(), static_cast<int>(row.Text.size()), SQLITE_STATIC);
            sqlite3_bind_text(present_, 5, row.Source.data(), static_cast<int>(row.Source.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(present_, 6, row.Kind.data(), static_cast<int>(row.Kind.size()), SQLITE_STATIC);
            const int found = sqlite3_step(present_);
            sqlite3_reset(present_);
            if (found == SQLITE_ROW) continue;
            if (found != SQLITE_DONE) {
                rc = found;
                error = SqlError(db_, "insert failed");
                break;
            }
        }
        sqlite3_reset(insert_);
        sqlite3_bind_int64(insert_, 1, row.Time);
        sqlite3_bind_int64(insert_, 2, row.Utc ? *row.Utc : UtcOfLocalSecond(row.Time));
        sqlite3_bind_text(insert_, 3, row.Name.data(), static_cast<int>(row.Name.size()), SQLITE_STATIC);
        if (row.Variable.empty())
            sqlite3_bind_null(insert_, 4);
        else
            sqlite3_bind_text(insert_, 4, row.Variable.data(), static_cast<int>(row.Variable.size()),
                              SQLITE_STATIC);
        sqlite3_bind_text(insert_, 5, row.Kind.data(), static_cast<int>(row.Kind.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert_, 6, row.Value.data(), static_cast<int>(row.Value.size()), SQLITE_STATIC);
        double number = 0;
        if (!row.NoNumber && !HistTextKind(row.Kind) && HistNumber(row.Value, number))
            sqlite3_bind_double(insert_, 7, number);
        else
            sqlite3_bind_null(insert_, 7);
        sqlite3_bind_text(insert_, 8, row.Text.data(), static_cast<int>(row.Text.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert_, 9, row.Source.data(), static_cast<int>(row.Source.size()), SQLITE_STATIC);
        if (row.Run != 0) {
            sqlite3_bind_int64(insert_, 10, row.Run);
            sqlite3_bind_int64(insert_, 11, row.Seq);
        } else {
            sqlite3_bind_null(insert_, 10);
            sqlite3_bind_null(insert_, 11);
        }
        rc = sqlite3_step(insert_);
        if (rc == SQLITE_DONE) {
            if (sqlite3_changes(db_) > 0) {
                ++added;
                if (firstStored == 0) firstStored = sqlite3_last_insert_rowid(db_);
                storedRows.push_back(&row);
            }
            rc = SQLITE_OK;
        } else {
            error = SqlError(db_, "insert failed");
        }
    }
    sqlite3_reset(insert_);
    if (rc == SQLITE_OK) rc = ExecHistSql(db_, "COMMIT", error);
    if (rc != SQLITE_OK) {
        damaged_ = Damaged(sqlite3_extended_errcode(db_)) || Damaged(rc);
        full_ = (sqlite3_extended_errcode(db_) & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_FULL;
        std::string ignored;
        ExecHistSql(db_, "ROLLBACK", ignored);
        if (full_) {
            NoteDiskFull();
            // Room for the next batch: the journal's frames into the file and
            // the -wal emptied before another batch is taken.
            Checkpoint(true);
        }
        return false;
    }
    if (stored) *stored = added;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (row->Run != 0) {
            lastRun_ = row->Run;
            lastSeq_ = row->Seq;
            break;
        }
    Hold(rows);
    // Rowids follow on from the largest, so the recent rows' are consecutive.
    if (recent_.empty()) recentFirstRowid_ = firstStored;
    for (const THistRow* row : storedRows)
        recent_.push_back(*row);
    for (; recent_.size() > kRecentRows; ++recentFirstRowid_)
        recent_.pop_front();
    walUsed_ = true;
    seen_.Journal = JournalState(); // what another connection of SQLite would change
    commitSeen_ = seen_.Journal.substr(0, 48);
    // A file renamed away gets its journal after each batch, before it is
    // answered: SQLite would write none into it on closing, and a new file
    // at the path would drop the -wal. Else as SQLite's own automatic
    // checkpoint would (1,000 frames), but known.
    if (away_ || walFrames_ >= 1000 || CatchingUp()) Checkpoint(false);
    return true;
}

void THistDatabase::Hold(const std::vector<THistRow>& rows) {
    if (held_.empty() && heldDropped_ == 0) heldSince_ = std::chrono::steady_clock::now();
    held_.insert(held_.end(), rows.begin(), rows.end());
    if (held_.size() > kHeldRows) {
        const std::size_t drop = held_.size() - kHeldRows;
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(drop));
        heldDropped_ += static_cast<long long>(drop);
    }
}

bool THistDatabase::Checkpoint(bool truncate) {
    if (!db_ || repairWaits_) return false;
    if (held_.empty() && heldDropped_ == 0 && walFrames_ == 0 && (!truncate || !walUsed_)) return true;
    // Emptying the -wal waits for every reader: not while another process
    // may read (the frames go into the file all the same).
    if (truncate && OthersHold()) truncate = false;
    // A commit of another connection is looked at before the journal moves.
    LookForOtherCommits();
    // Never the old journal into a file another program wrote in place.
    std::string problem;
    if (Overwritten(problem)) return false;
    int log = -1, done = -1;
    const int rc = sqlite3_wal_checkpoint_v2(db_, "main",
                                             truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE,
                                             &log, &done);
    NoteOwnWrite(); // also when it wrote part of the frames
    if (truncate) commitSeen_ = JournalState().substr(0, 48);
    if (rc != SQLITE_OK || log != done) return false;
    checkpointedRowid_ = LastRowid();
    NoteCheckpointed();
    held_.clear();
    heldDropped_ = 0;
    heldSince_ = {};
    walFrames_ = 0;
    if (truncate) walUsed_ = false;
    return true;
}

std::vector<std::pair<long long, long long>> THistDatabase::RecentIdentities() const {
    std::vector<std::pair<long long, long long>> identities;
    for (const THistRow& row : recent_)
        if (row.Run != 0) identities.emplace_back(row.Run, row.Seq);
    return identities;
}

void THistDatabase::TakeRecent(std::vector<THistRow>& rows, long long& firstRowid) {
    rows.assign(recent_.begin(), recent_.end());
    firstRowid = recent_.empty() ? 0 : recentFirstRowid_;
    recent_.clear();
    recentFirstRowid_ = 0;
}

void THistDatabase::KeepRows(std::vector<THistRow> held, long long dropped, std::vector<THistRow> recent,
                             long long recentFirst, long long checkpointedRowid) {
    if (held_.empty() && heldDropped_ == 0) heldSince_ = std::chrono::steady_clock::now();
    held_.insert(held_.begin(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
    heldDropped_ += dropped;
    if (recent_.empty()) recentFirstRowid_ = recentFirst;
    recent_.insert(recent_.begin(), std::make_move_iterator(recent.begin()), std::make_move_iterator(recent.end()));
    if (!recent.empty()) recentFirstRowid_ = recentFirst;
    checkpointedRowid_ = checkpointedRowid;
}

void THistDatabase::TakeHeld(std::vector<THistRow>& rows, long long& dropped) {
    rows = std::move(held_);
    dropped = heldDropped_;
    held_.clear();
    heldDropped_ = 0;
}

long long THistDatabase::RemoveOldest(std::int64_t keepFromUtc, int limit, std::string& error) {
    // The oldest by time through the index on utc, whatever order they came
    // in, so a step costs the same in a file of any size.
    sqlite3_stmt* statement = nullptr;
    const char* sql = "DELETE FROM history WHERE rowid IN"
                      " (SELECT rowid FROM history WHERE utc < ?1 ORDER BY utc LIMIT ?2)";
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
        error = SqlError(db_, "cannot prepare the pruning");
        return -1;
    }
    sqlite3_bind_int64(statement, 1, keepFromUtc);
    sqlite3_bind_int(statement, 2, limit);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        error = SqlError(db_, "pruning failed");
        return -1;
    }
    return sqlite3_changes64(db_);
}

bool THistDatabase::Upkeep(std::int64_t keepFromUtc, int limit, std::string& error) {
    if (!db_ || repairWaits_) return false;
    const bool more = UpkeepStep(keepFromUtc, limit, error);
    damaged_ = !error.empty() && Damaged(sqlite3_extended_errcode(db_));
    return more;
}

bool THistDatabase::UpkeepStep(std::int64_t keepFromUtc, int limit, std::string& error) {
    if (keepFromUtc > 0) {
        const long long removed = RemoveOldest(keepFromUtc, limit, error);
        if (removed != 0) return removed > 0;
    }
    if (!fillDone_) {
        if (FillOldRows(db_, limit, error)) return true;
        if (!error.empty()) return false;
        fillDone_ = true;
    }
    if (HistIntOf(db_, "PRAGMA auto_vacuum") != 2 || HistIntOf(db_, "PRAGMA freelist_count") == 0)
        return false;
    const std::string vacuum = "PRAGMA incremental_vacuum(" + std::to_string(kVacuumPages) + ")";
    return ExecHistSql(db_, vacuum.c_str(), error) == SQLITE_OK;
}
