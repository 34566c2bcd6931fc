#pragma once
// Local seconds and their calendar: seconds since 1970-01-01 00:00 of the
// local wall clock, counted as if it were UTC, so that every local day is
// exactly 86400 seconds long. Calendar fields, text forms ("dd.mm.yyyy",
// "hh:mm:ss") and their parsers; no clock, no time zone, no locale.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::int64_t SecondsPerDay = 86400;

// Floor division and modulo (the result of FloorMod has the sign of b).
std::int64_t FloorDiv(std::int64_t a, std::int64_t b);
std::int64_t FloorMod(std::int64_t a, std::int64_t b);

// 2^(6 - weekday), weekday 0 = Sunday: Sunday 64, Monday 32 ... Saturday 1.
// Weekdays outside 0..6 give 0.
int WeekdayBit(int weekday);

// Calendar fields of local seconds, in the classic broken-down ranges.
struct TLocalDate {
    int Day;     // 1..31
    int Month;   // 0..11
    int Year;    // years since 1900
    int Weekday; // 0 = Sunday
};
TLocalDate SplitLocalDate(std::int64_t localSeconds);

// Local seconds of 00:00 of the given day (month 1..12, full year). Day and
// month out of range are carried over like the C library does.
std::int64_t LocalDayStart(int day, int month, int year);
// Local seconds of a local date and clock time (month 1..12, full year).
std::int64_t ComposeLocalSeconds(int day, int month, int year, std::int64_t hour, std::int64_t minute,
                                 std::int64_t second);

// hour * 3600 + minute * 60 + second.
int ClockSeconds(int hour, int minute, int second);
struct TClock {
    int Hour;
    int Minute;
    int Second;
};
// Clock reading of the seconds modulo one day.
TClock SplitClock(std::int64_t seconds);

// "hh:mm:ss", at least two digits per field, hours up to 9999; 10000 hours
// and more give "9999:99:99"; negative durations give "00:00:00".
std::string FormatDuration(std::int64_t seconds);
// "dd.mm.yyyy" + separator + "hh:mm:ss" ('/' in log lines, ' ' for values).
std::string FormatLocalDateTime(std::int64_t localSeconds, char separator);
// "hh:mm:ss" of the seconds modulo one day.
std::string FormatLocalTime(std::int64_t seconds);
// "dd.mm.yyyy".
std::string FormatLocalDate(std::int64_t localSeconds);

// Separator detection: the first character below '0' or equal to ':';
// '\0' when the text has none.
char DetectSeparator(std::string_view text);

// Parsers. A separator of ' ' asks for detection (DetectSeparator).
// ParseTime: seconds of the day from h<sep>m<sep>s (missing or unreadable
// fields count 0, no range check); a text without the separator is a plain
// number of seconds; a separator at the first position gives 0.
std::int64_t ParseTime(std::string_view text, char separator);
// ParseDate: local seconds of the start of d<sep>m<sep>yyyy; 0 for an
// invalid date. A ':' separator reads the text as a time (ParseTime).
std::int64_t ParseDate(std::string_view text, char separator);
// ParseDateTime: local seconds of "d.m.yyyy hh:mm:ss" (time fields optional);
// 0 for an invalid date. A ':' separator reads the text as a time.
std::int64_t ParseDateTime(std::string_view text, char separator);

// "yyyy-mm-dd" of local seconds.
std::string FormatIsoDate(std::int64_t localSeconds);
