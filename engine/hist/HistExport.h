#pragma once
// DravixHist export [--from DATE] [--to DATE] [--name OBJECT] FOLDER: the rows
// of FOLDER/history.sqlite as CSV in the order of their utc (an old row not
// yet filled in by its local_seconds read in this zone): the header HistCsvHeader,
// then per row the local time and the UTC time (ISO 8601, the latter with a
// 'Z'; empty for an old row not yet filled in), name, variable, kind, value,
// number, text, source as HistSchema.h describes them. DATE is
// "yyyy-mm-dd" or "yyyy-mm-ddThh:mm[:ss]" in local time of the export's own
// time zone (TZ; the engine's local_seconds are not read); --to with a date
// alone takes in that whole day. A local time the autumn change repeats
// starts --from at its first and ends --to at its second occurrence.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* HistCsvHeader =
    "local_time,utc_time,name,variable,kind,value,number,text,source";

// Exit status: 0 done, 2 bad arguments, 1 the database could not be read, 3
// partial: a page that cannot be read was stepped past, the rows on it are
// named on err and every other row is written (the file is damaged; a mark
// beside it asks the service to set it aside).
inline constexpr int HistExportPartial = 3;
int RunHistExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// One CSV field: quoted when it holds a comma, a quote, a line break or
// surrounding blanks, its quotes doubled.
std::string CsvField(std::string_view text);
// "yyyy-mm-ddThh:mm:ss" of a local second.
std::string IsoLocalTime(std::int64_t localSecond);
// The local second a DATE starts at; endOfDay: the last second it covers.
std::optional<std::int64_t> ParseHistDate(std::string_view text, bool endOfDay);
// The Unix time of a local second in this process's zone: its first
// occurrence, or with last its second (the repeated autumn hour); a second
// the spring change skips gives the first second after the gap (last: the
// one before it).
std::int64_t UtcOfLocalBound(std::int64_t localSecond, bool last);
