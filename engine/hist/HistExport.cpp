#include "engine/hist/HistExport.h"

#include "engine/hist/HistDatabase.h"
#include "engine/hist/HistSalvage.h"
#include "engine/hist/HistSchema.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <tuple>

namespace {

bool Digits(std::string_view text, size_t at, size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

std::int64_t OffsetAt(std::int64_t utc) {
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// Why reading stopped; a damaged file is named as such.
std::string ReadFailure(sqlite3* db, const std::string& folder) {
    const int code = sqlite3_extended_errcode(db) & 0xff;
    if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB) return sqlite3_errmsg(db);
    return HistFolderPrefix(folder) + HistDatabaseName + " is damaged (" + sqlite3_errmsg(db) + ")";
}

// One CSV line of a row whose local_seconds is column base, followed by utc,
// name, variable, kind, value, number, text, source.
std::string CsvLine(sqlite3_stmt* statement, int base) {
    std::string line = IsoLocalTime(sqlite3_column_int64(statement, base)) + ',';
    if (sqlite3_column_type(statement, base + 1) != SQLITE_NULL)
        line += IsoLocalTime(sqlite3_column_int64(statement, base + 1)) + 'Z';
    for (int column = base + 2; column < base + 9; ++column) {
        line += ',';
        if (column == base + 6) { // the number, as short as it reads back
            if (sqlite3_column_type(statement, column) != SQLITE_NULL) {
                char number[32];
                std::snprintf(number, sizeof number, "%.15g", sqlite3_column_double(statement, column));
                line += number;
            }
            continue;
        }
        const unsigned char* text = sqlite3_column_text(statement, column);
        const int bytes = sqlite3_column_bytes(statement, column);
        line += CsvField(
            std::string_view(reinterpret_cast<const char*>(text ? text : (const unsigned char*)""), bytes));
    }
    return line + '\n';
}

// The file this export read (device and inode): the mark names it, so the
// service sets aside no other file (it may have set that one aside already
// while the export read it, and made a new one).
struct stat readFile {};

// A file with a page that cannot be read: the service is asked to set it
// aside (HistCheckMarkName, read at its next batch).
void AskForCheck(const std::string& folder, const std::string& reason, std::ostream& err) {
    const std::string mark = HistFolderPrefix(folder) + HistCheckMarkName;
    std::FILE* file = std::fopen(mark.c_str(), "wx");
    if (!file) {
        if (errno != EEXIST)
            err << "DravixHist export: cannot leave " << mark << " for the service: " << std::strerror(errno)
                << "\n";
        return;
    }
    std::fprintf(file, "the export met a page it cannot read: %s\n", reason.c_str());
    if (readFile.st_ino != 0)
        std::fprintf(file, "file %llu %llu\n", static_cast<unsigned long long>(readFile.st_dev),
                     static_cast<unsigned long long>(readFile.st_ino));
    std::fclose(file);
    ::chmod(mark.c_str(), 0600);
}

void AskForCheck(sqlite3* db, const std::string& folder, std::ostream& err) {
    const int code = sqlite3_extended_errcode(db) & 0xff;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) AskForCheck(folder, sqlite3_errmsg(db), err);
}

std::string UtcText(std::int64_t utc) {
    return IsoLocalTime(utc) + 'Z';
}

// Rows of one stretch that could not be read, named once it ends.
struct TSkipped {
    long long Rows = 0;
    std::int64_t FirstUtc = 0, LastUtc = 0, FirstId = 0, LastId = 0;
    std::string Reason;
    void Add(std::int64_t utc, std::int64_t id, const std::string& reason) {
        if (Rows++ == 0) {
            FirstUtc = utc;
            FirstId = id;
            Reason = reason;
        }
        LastUtc = utc;
        LastId = id;
    }
};

// The rows by utc through its index, each fetched from the table by its
// rowid; a page that cannot be read is stepped past: a row the index names
// and the table does not give back (a page it cannot read, or one that no
// longer holds it) is named and left out, a stretch of the index it cannot
// read is read from the table instead. 0 every row written, 3 partial (some
// could not be read, named on err), 1 nothing could be read.
int ExportByUtc(sqlite3* db, const std::string& folder, std::int64_t low, std::int64_t high,
                const std::optional<std::string>& name, std::ostream& out, std::ostream& err) {
    const std::string columns =
        "SELECT local_seconds, utc, name, variable, kind, value, number, text, source,"
        " rowid FROM history ";
    const std::string index = "SELECT utc, rowid FROM history INDEXED BY history_utc WHERE utc IS NOT NULL"
                              " AND utc >= ?1 AND utc <= ?2 AND (utc, rowid) > (?3, ?4) ORDER BY utc, rowid";
    const std::string fetch = columns + "WHERE rowid = ?1";
    const std::string probe = "SELECT utc FROM history INDEXED BY history_utc WHERE utc IS NOT NULL"
                              " AND utc >= ?1 ORDER BY utc, rowid LIMIT 1";
    std::int64_t lastUtc = INT64_MIN, lastId = INT64_MIN;
    long long written = 0, skippedRows = 0;
    bool partial = false;
    const auto named = [&](TSkipped& skipped) {
        if (skipped.Rows == 0) return;
        partial = true;
        skippedRows += skipped.Rows;
        err << "DravixHist export: skipped " << skipped.Rows << " rows that cannot be read (utc "
            << UtcText(skipped.FirstUtc) << " to " << UtcText(skipped.LastUtc) << ", rowids "
            << skipped.FirstId << "-" << skipped.LastId << "): " << skipped.Reason << "\n";
        skipped = TSkipped();
    };
    const auto prepared = [&](const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return static_cast<sqlite3_stmt*>(nullptr);
        }
        return statement;
    };
    // The seek starts at the last utc written (the row value alone would not
    // be used to seek, and each restart would read from the first row).
    const auto bindRange = [&](sqlite3_stmt* statement) {
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, std::max(low, lastUtc));
        sqlite3_bind_int64(statement, 2, high);
        sqlite3_bind_int64(statement, 3, lastUtc);
        sqlite3_bind_int64(statement, 4, lastId);
    };
    sqlite3_stmt* indexStatement = prepared(index);
    sqlite3_stmt* fetchStatement = prepared(fetch);
    sqlite3_stmt* probeStatement = prepared(probe);
    int status = 0;
    if (!indexStatement || !fetchStatement || !probeStatement) {
        err << "DravixHist export: " << ReadFailure(db, folder) << "\n";
        AskForCheck(db, folder, err);
        status = 1;
    }
    for (bool finished = status != 0; !finished;) {
        TSkipped skipped;
        int rc;
        bindRange(indexStatement);
        while ((rc = sqlite3_step(indexStatement)) == SQLITE_ROW) {
            const std::int64_t utc = sqlite3_column_int64(indexStatement, 0);
            const std::int64_t id = sqlite3_column_int64(indexStatement, 1);
            sqlite3_reset(fetchStatement);
            sqlite3_bind_int64(fetchStatement, 1, id);
            const int got = sqlite3_step(fetchStatement);
            if (got == SQLITE_ROW && sqlite3_column_type(fetchStatement, 1) == SQLITE_INTEGER &&
                sqlite3_column_int64(fetchStatement, 1) == utc) {
                named(skipped);
                const unsigned char* rowName = sqlite3_column_text(fetchStatement, 2);
                if (!name || (rowName && *name == reinterpret_cast<const char*>(rowName))) {
                    out << CsvLine(fetchStatement, 0);
                    ++written;
                }
            } else if (got == SQLITE_ROW || got == SQLITE_DONE) {
                // The index names it, the table does not give it (back as it
                // was indexed): a page of the table lost it.
                if (skipped.Rows == 0) AskForCheck(folder, "the table does not give back rows its index names", err);
                skipped.Add(utc, id, "the table does not give back these rows, which its index names");
            } else {
                AskForCheck(db, folder, err);
                skipped.Add(utc, id, sqlite3_errmsg(db));
            }
            lastUtc = utc;
            lastId = id;
        }
        named(skipped);
        if (rc == SQLITE_DONE) break;
        AskForCheck(db, folder, err);
        // A stretch of the index that cannot be read: the first utc after
        // it a seek can reach (steps that double, then halving back); the
        // rows before it come from the table, sorted.
        const std::string reason = sqlite3_errmsg(db);
        const std::int64_t from = lastUtc == INT64_MIN ? low : lastUtc;
        std::int64_t bad = from, good = INT64_MAX;
        bool end = true;
        for (std::int64_t step = 1; step > 0 && from + step <= high && step < (std::int64_t(1) << 62);
             step *= 2) {
            sqlite3_reset(probeStatement);
            sqlite3_bind_int64(probeStatement, 1, from + step);
            const int at = sqlite3_step(probeStatement);
            if (at == SQLITE_ROW || at == SQLITE_DONE) {
                good = from + step;
                end = at == SQLITE_DONE;
                break;
            }
            bad = from + step;
        }
        while (good != INT64_MAX && good - bad > 1) {
            const std::int64_t middle = bad + (good - bad) / 2;
            sqlite3_reset(probeStatement);
            sqlite3_bind_int64(probeStatement, 1, middle);
            const int at = sqlite3_step(probeStatement);
            if (at == SQLITE_ROW || at == SQLITE_DONE) {
                good = middle;
                end = at == SQLITE_DONE;
            } else {
                bad = middle;
            }
        }
        const std::int64_t until = good == INT64_MAX ? high : good - 1;
        std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> rows;
        const THistWalk walk = WalkReadableRows(
            db,
            [&](sqlite3_stmt* row) {
                const std::int64_t utc = sqlite3_column_int64(row, 2);
                const std::int64_t id = sqlite3_column_int64(row, 0);
                const unsigned char* rowName = sqlite3_column_text(row, 3);
                if (utc >= low && utc <= until && std::make_pair(utc, id) > std::make_pair(lastUtc, lastId) &&
                    (!name || (rowName && *name == reinterpret_cast<const char*>(rowName))))
                    rows.emplace_back(utc, id, CsvLine(row, 1));
                return true;
            },
            {});
        std::sort(rows.begin(), rows.end());
        for (const auto& row : rows)
            out << std::get<2>(row);
        written += static_cast<long long>(rows.size());
        if (walk.SkippedRanges > 0 || !walk.Error.empty()) partial = true;
        err << "DravixHist export: the index on utc cannot be read from " << UtcText(from) << " to "
            << UtcText(until) << " (" << reason << "); " << rows.size()
            << " rows of that time read from the table"
            << (walk.Skipped.empty() ? std::string() : "; table rows that cannot be read: " + walk.Skipped)
            << "\n";
        if (end || good == INT64_MAX) break;
        // On from the first utc a seek reached (a seek to the second before
        // it could land in the page it cannot read).
        lastUtc = good;
        lastId = INT64_MIN;
    }
    for (sqlite3_stmt* statement : {indexStatement, fetchStatement, probeStatement})
        sqlite3_finalize(statement);
    if (status == 0) {
        // The table read whole, without its index: rows the index does not
        // name (a file of two states) would otherwise be left out untold.
        std::string sql = "SELECT count(*) FROM history NOT INDEXED WHERE utc IS NOT NULL AND utc >= ?1 AND"
                          " utc <= ?2";
        if (name) sql += " AND name = ?3";
        sqlite3_stmt* count = prepared(sql);
        int rc = SQLITE_ERROR;
        long long inTable = 0;
        if (count) {
            sqlite3_bind_int64(count, 1, low);
            sqlite3_bind_int64(count, 2, high);
            if (name) sqlite3_bind_text(count, 3, name->data(), static_cast<int>(name->size()), SQLITE_STATIC);
            rc = sqlite3_step(count);
            if (rc == SQLITE_ROW) inTable = sqlite3_column_int64(count, 0);
        }
        if (rc != SQLITE_ROW) {
            err << "DravixHist export: the table cannot be counted to check the rows written ("
                << sqlite3_errmsg(db) << ")\n";
            AskForCheck(db, folder, err);
            partial = true;
        } else if (inTable > written) {
            err << "DravixHist export: the table holds " << inTable - written
                << " rows of the chosen time that its index on utc does not name; left out\n";
            AskForCheck(folder, "the index on utc does not name every row of the table", err);
            skippedRows += inTable - written;
            partial = true;
        }
        sqlite3_finalize(count);
    }
    if (status == 0 && partial) {
        err << "DravixHist export: partial: " << written << " rows written, " << skippedRows
            << " rows that cannot be read left out (" << HistFolderPrefix(folder) << HistDatabaseName
            << " is damaged; the service keeps it aside and starts a new file at its next batch)\n";
        status = HistExportPartial;
    }
    return status;
}

constexpr const char* kUsage = "usage: DravixHist export [--from DATE] [--to DATE] [--name OBJECT] FOLDER\n"
                               "       DATE: yyyy-mm-dd or yyyy-mm-ddThh:mm[:ss], local time in this\n"
                               "       program's time zone (TZ): set it to the engine's zone\n"
                               "       exit status: 0 done, 1 not readable, 2 bad arguments, 3 partial\n";

} // namespace

std::string CsvField(std::string_view text) {
    bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
    for (char c : text)
        if (c == ',' || c == '"' || c == '\n' || c == '\r') quote = true;
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string IsoLocalTime(std::int64_t localSecond) {
    const std::time_t t = static_cast<std::time_t>(localSecond);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<std::int64_t> ParseHistDate(std::string_view text, bool endOfDay) {
    int year, month, day, hour = 0, minute = 0, second = 0;
    if (!Digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day))
        return std::nullopt;
    bool timeGiven = false;
    if (text.size() > 10) {
        if ((text[10] != 'T' && text[10] != ' ') || text.size() < 16 || !Digits(text, 11, 2, hour) ||
            text[13] != ':' || !Digits(text, 14, 2, minute))
            return std::nullopt;
        if (text.size() > 16 && (text.size() != 19 || text[16] != ':' || !Digits(text, 17, 2, second)))
            return std::nullopt;
        timeGiven = true;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    const std::int64_t start = timegm(&tm);
    if (IsoLocalTime(start).substr(0, 10) != text.substr(0, 10)) return std::nullopt; // 31 February
    if (endOfDay && !timeGiven) return start + 86399;
    return start;
}

std::int64_t UtcOfLocalBound(std::int64_t localSecond, bool last) {
    // The zone's offsets a day either side cover one change of the clock.
    const std::int64_t a = OffsetAt(localSecond - 86400), b = OffsetAt(localSecond + 86400);
    std::optional<std::int64_t> found;
    for (const std::int64_t offset : {a, b}) {
        const std::int64_t utc = localSecond - offset;
        if (utc + OffsetAt(utc) != localSecond) continue;
        found = !found ? utc : last ? std::max(*found, utc) : std::min(*found, utc);
    }
    if (found) return *found;
    // Skipped when the clock went forward: the first second after the gap.
    std::int64_t low = localSecond - std::max(a, b), high = localSecond - std::min(a, b);
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (middle + OffsetAt(middle) > localSecond)
            high = middle;
        else
            low = middle + 1;
    }
    return last ? low - 1 : low;
}

int RunHistExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::int64_t> from, to;
    std::optional<std::string> name;
    std::string folder;
    bool folderGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--from" || arg == "--to" || arg == "--name") {
            if (i + 1 >= args.size()) {
                err << "DravixHist export: " << arg << " needs a value\n" << kUsage;
                return 2;
            }
            const std::string& value = args[++i];
            if (arg == "--name") {
                name = value;
                continue;
            }
            const std::optional<std::int64_t> date = ParseHistDate(value, arg == "--to");
            if (!date) {
                err << "DravixHist export: not a date: " << value << "\n" << kUsage;
                return 2;
            }
            (arg == "--from" ? from : to) = date;
        } else if (arg.rfind("--", 0) == 0 || folderGiven) {
            err << "DravixHist export: unexpected argument " << arg << "\n" << kUsage;
            return 2;
        } else {
            folder = arg;
            folderGiven = true;
        }
    }
    if (!folderGiven) {
        err << kUsage;
        return 2;
    }
    THistDatabase db;
    std::string error;
    readFile = {};
    if (!db.OpenForReading(folder, error)) {
        err << "DravixHist export: " << error << "\n";
        return 1;
    }
    if (::stat((HistFolderPrefix(folder) + HistDatabaseName).c_str(), &readFile) != 0) readFile = {};
    // A file of the first schema (read as it is; the service migrates it).
    const bool firstSchema =
        HistIntOf(db.Handle(), "SELECT count(*) FROM pragma_table_info('history') WHERE name = 'time'") > 0;
    // Rows the service has not filled in yet (a migrated file) have no utc:
    // theirs is derived from local_seconds in this zone, at the cost of a sort.
    const bool unfilled =
        !firstSchema && HistIntOf(db.Handle(), "SELECT count(*) FROM history_fill WHERE next <= last") > 0;
    out << HistCsvHeader << "\n";
    if (!firstSchema && !unfilled) {
        const int status = ExportByUtc(db.Handle(), folder, from ? UtcOfLocalBound(*from, false) : INT64_MIN,
                                       to ? UtcOfLocalBound(*to, true) : INT64_MAX, name, out, err);
        out.flush();
        return status;
    }
    std::string sql;
    if (firstSchema) {
        sql = "SELECT time, NULL, name, NULL, kind, value, NULL, text, source FROM history"
              " WHERE time >= ?1 AND time <= ?2";
        if (name) sql += " AND name = ?5";
        sql += " ORDER BY time, rowid";
    } else {
        const char* key = "coalesce(utc, CAST(strftime('%s', local_seconds, 'unixepoch', 'utc') AS INTEGER))";
        sql = std::string(
                  "SELECT local_seconds, utc, name, variable, kind, value, number, text, source FROM history"
                  " WHERE ") +
              key + " >= ?3 AND " + key + " <= ?4";
        if (name) sql += " AND name = ?5";
        sql += std::string(" ORDER BY ") + key + ", rowid";
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        err << "DravixHist export: " << ReadFailure(db.Handle(), folder) << "\n";
        return 1;
    }
    sqlite3_bind_int64(statement, 1, from.value_or(INT64_MIN));
    sqlite3_bind_int64(statement, 2, to.value_or(INT64_MAX));
    sqlite3_bind_int64(statement, 3, from ? UtcOfLocalBound(*from, false) : INT64_MIN);
    sqlite3_bind_int64(statement, 4, to ? UtcOfLocalBound(*to, true) : INT64_MAX);
    if (name) sqlite3_bind_text(statement, 5, name->data(), static_cast<int>(name->size()), SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        out << CsvLine(statement, 0);
    const bool done = rc == SQLITE_DONE;
    if (!done) {
        err << "DravixHist export: " << ReadFailure(db.Handle(), folder) << "\n";
        AskForCheck(db.Handle(), folder, err);
    }
    sqlite3_finalize(statement);
    out.flush();
    return done ? 0 : 1;
}
