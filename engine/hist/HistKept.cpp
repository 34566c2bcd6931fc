/*
 * Writes history rows into a small SQLite file of their own, and reads such a file or a plain copy
 * of the main database back into rows. WriteHeldRows builds the file under a temporary name and
 * renames it only once it is synced, so a failed write leaves what stood at the path.
 * ReadRowsOfFile opens a file immutable and hands its rows on in chunks. In both directions NULL
 * stands for a missing variable, number or run. KeptCopiesIn finds copies the reader can be given.
 */
#include "engine/hist/HistKept.h"

#include "engine/hist/HistDatabase.h"
#include "engine/hist/HistSchema.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not outlive the call. An empty
// string is bound as empty text, not as NULL; a column that wants NULL must be bound so by the
// caller.
void BindText(sqlite3_stmt* statement, int at, const std::string& text) {
    sqlite3_bind_text(statement, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string TextOf(sqlite3_stmt* row, int column) {
    // The text is fetched before its length, because sqlite3_column_bytes then counts the bytes of
    // that UTF-8 form. A NULL column comes back as an empty string.
    const unsigned char* text = sqlite3_column_text(row, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(row, column)))
                : std::string();
}

} // namespace

bool WriteHeldRows(const std::string& path, const std::vector<THistRow>& rows, long long dropped,
                   std::string& error) {
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    ::unlink((temporary + "-journal").c_str());
    // The empty file is made here, for its owner alone, because the open below does not ask SQLite
    // to create one. O_EXCL needs the unlink above: a leftover of an earlier attempt would make
    // this fail.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + temporary;
        return false;
    }
    ::close(fd);
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    // The chain stops at the first step that fails. The rows then go in as one transaction, begun
    // last, so the schema and held_info are already there.
    bool done = sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                ExecHistSql(db, "PRAGMA synchronous = FULL", error) == SQLITE_OK &&
                EnsureHistSchema(db, error) &&
                ExecHistSql(db, "CREATE TABLE held_info(dropped INTEGER)", error) == SQLITE_OK &&
                ExecHistSql(db, "BEGIN", error) == SQLITE_OK;
    if (done) {
        const std::string info = "INSERT INTO held_info VALUES (" + std::to_string(dropped) + ")";
        done = ExecHistSql(db, info.c_str(), error) == SQLITE_OK &&
               sqlite3_prepare_v2(
                   db,
                   "INSERT OR IGNORE INTO history(local_seconds, utc, name, variable, kind, value,"
                   " number, text, source, run, seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   -1, &insert, nullptr) == SQLITE_OK;
    }
    for (std::size_t i = 0; done && i < rows.size(); ++i) {
        const THistRow& row = rows[i];
        // A statement that has been stepped must be reset before it takes new bindings. Every
        // column is bound again for each row, so nothing of the row before stays.
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, row.Time);
        // The utc column is filled even for a row that carries none: it is then worked out from
        // the local second.
        sqlite3_bind_int64(insert, 2, row.Utc ? *row.Utc : UtcOfLocalSecond(row.Time));
        BindText(insert, 3, row.Name);
        if (row.Variable.empty())
            sqlite3_bind_null(insert, 4);
        else
            BindText(insert, 4, row.Variable);
        BindText(insert, 5, row.Kind);
        BindText(insert, 6, row.Value);
        double number = 0;
        // A number is stored only when the row allows one, its kind is not a text kind and the
        // value parses. Anything else is NULL, which ReadRowsOfFile turns into NoNumber.
        if (!row.NoNumber && !HistTextKind(row.Kind) && HistNumber(row.Value, number))
            sqlite3_bind_double(insert, 7, number);
        else
            sqlite3_bind_null(insert, 7);
        BindText(insert, 8, row.Text);
        BindText(insert, 9, row.Source);
        // Run 0 means the row belongs to no run, so run and seq are both NULL.
        if (row.Run != 0) {
            sqlite3_bind_int64(insert, 10, row.Run);
            sqlite3_bind_int64(insert, 11, row.Seq);
        } else {
            sqlite3_bind_null(insert, 10);
            sqlite3_bind_null(insert, 11);
        }
        // OR IGNORE skips a row that breaks a uniqueness rule of the table, and the step still
        // answers SQLITE_DONE, so a duplicate does not fail the whole file.
        done = sqlite3_step(insert) == SQLITE_DONE;
    }
    if (done) done = ExecHistSql(db, "COMMIT", error) == SQLITE_OK;
    // The message has to be taken while the connection is still open; a reason already set by a
    // helper is kept.
    if (!done && error.empty()) error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_finalize(insert);
    sqlite3_close_v2(db);
    if (done) {
        // The rows are in the file (its rollback journal gone) before it
        // takes the name.
        const int synced = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        done = synced >= 0 && ::fsync(synced) == 0;
        if (synced >= 0) ::close(synced);
        done = done && ::rename(temporary.c_str(), path.c_str()) == 0;
        if (!done) error = "cannot put " + temporary + " in place";
    }
    if (!done) ::unlink(temporary.c_str());
    return done;
}

THistWalk ReadRowsOfFile(const std::string& path, const std::function<bool(std::vector<THistRow>&)>& chunk,
                         long long* dropped, std::size_t chunkRows) {
    THistWalk walk;
    // Set before the open, so the caller has a count even when the file cannot be read.
    if (dropped) *dropped = 0;
    sqlite3* db = nullptr;
    // immutable: no -wal or -shm is looked for or made, no lock taken, and
    // nothing can be written back into it.
    if (sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        walk.Error = "cannot read " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        // A failed open can still leave a handle, which has to be closed too.
        sqlite3_close_v2(db);
        return walk;
    }
    ReadShortenedFile(db);
    // Only a file written by WriteHeldRows has this table; for a kept copy the count stays 0.
    if (dropped && HistIntOf(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'held_info'") > 0)
        *dropped = HistIntOf(db, "SELECT coalesce(sum(dropped), 0) FROM held_info");
    std::vector<THistRow> rows;
    long long refused = 0;
    bool stopped = false;
    walk = WalkReadableRows(db, [&](sqlite3_stmt* row) {
        // A row that cannot be taken is counted and the walk goes on.
        if (!HistRowTakeable(row)) {
            ++refused;
            return true;
        }
        THistRow taken(sqlite3_column_int64(row, 1), TextOf(row, 3), TextOf(row, 5), TextOf(row, 6),
                       TextOf(row, 8), TextOf(row, 9));
        taken.Utc = sqlite3_column_int64(row, 2);
        taken.Variable = TextOf(row, 4);
        taken.NoNumber = sqlite3_column_type(row, 7) == SQLITE_NULL;
        if (sqlite3_column_type(row, 10) == SQLITE_INTEGER) {
            taken.Run = sqlite3_column_int64(row, 10);
            taken.Seq = sqlite3_column_int64(row, 11);
        }
        rows.push_back(std::move(taken));
        // The rows are cleared after each chunk, so the callback may move them out. With 12000
        // rows and chunks of 5000 it is called for 5000, 5000 and, after the walk, 2000.
        if (rows.size() >= chunkRows) {
            stopped = !chunk(rows);
            rows.clear();
            return !stopped;
        }
        return true;
    });
    if (!stopped && !rows.empty()) chunk(rows);
    // Refused rows are taken out of the count: 10 read with 2 refused leaves Read at 8.
    walk.Read -= refused;
    walk.Refused = refused;
    sqlite3_close_v2(db);
    return walk;
}

std::vector<std::string> KeptCopiesIn(const std::string& folder) {
    std::vector<std::string> kept;
    const std::string prefix = std::string(HistDatabaseName) + "." + HistKeptWhy + "-";
    std::error_code ignored;
    // An empty prefix means the working directory, which the iterator needs as ".". The names
    // returned keep the empty prefix.
    const std::string where = HistFolderPrefix(folder).empty() ? std::string(".") : HistFolderPrefix(folder);
    for (const auto& entry : std::filesystem::directory_iterator(where, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && !name.ends_with("-wal") && !name.ends_with("-shm") &&
            !name.ends_with("-journal"))
            kept.push_back(HistFolderPrefix(folder) + name);
    }
    // A directory lists its entries in no set order; the date and time in the names make the
    // sorted order the order of age.
    std::sort(kept.begin(), kept.end());
    return kept;
}
