#include "engine/hist/HistExport.h"

#include "engine/hist/HistDatabase.h"
#include "engine/hist/HistSchema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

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

constexpr const char* kUsage = "usage: DravixHist export [--from DATE] [--to DATE] [--name OBJECT] FOLDER\n"
                               "       DATE: yyyy-mm-dd or yyyy-mm-ddThh:mm[:ss] (local time)\n";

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
    if (!db.OpenForReading(folder, error)) {
        err << "DravixHist export: " << error << "\n";
        return 1;
    }
    // A file of the first schema (read as it is; the service migrates it).
    const bool firstSchema =
        HistIntOf(db.Handle(), "SELECT count(*) FROM pragma_table_info('history') WHERE name = 'time'") > 0;
    // Rows the service has not filled in yet (a migrated file) have no utc:
    // theirs is derived from local_seconds in this zone, at the cost of a sort.
    const bool unfilled =
        !firstSchema && HistIntOf(db.Handle(), "SELECT count(*) FROM history_fill WHERE next <= last") > 0;
    std::string sql;
    if (firstSchema) {
        sql = "SELECT time, NULL, name, NULL, kind, value, NULL, text, source FROM history"
              " WHERE time >= ?1 AND time <= ?2";
        if (name) sql += " AND name = ?5";
        sql += " ORDER BY time, rowid";
    } else {
        const char* key =
            unfilled ? "coalesce(utc, CAST(strftime('%s', local_seconds, 'unixepoch', 'utc') AS INTEGER))"
                     : "utc";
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
    out << HistCsvHeader << "\n";
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        out << IsoLocalTime(sqlite3_column_int64(statement, 0)) << ',';
        if (sqlite3_column_type(statement, 1) != SQLITE_NULL)
            out << IsoLocalTime(sqlite3_column_int64(statement, 1)) << 'Z';
        for (int column = 2; column < 9; ++column) {
            if (column == 6) { // the number, as short as it reads back
                out << ',';
                if (sqlite3_column_type(statement, column) != SQLITE_NULL) {
                    char number[32];
                    std::snprintf(number, sizeof number, "%.15g", sqlite3_column_double(statement, column));
                    out << number;
                }
                continue;
            }
            const unsigned char* text = sqlite3_column_text(statement, column);
            const int bytes = sqlite3_column_bytes(statement, column);
            out << ','
                << CsvField(std::string_view(
                       reinterpret_cast<const char*>(text ? text : (const unsigned char*)""), bytes));
        }
        out << '\n';
    }
    const bool done = rc == SQLITE_DONE;
    if (!done) err << "DravixHist export: " << ReadFailure(db.Handle(), folder) << "\n";
    sqlite3_finalize(statement);
    out.flush();
    return done ? 0 : 1;
}
