#pragma once
// The engine's time scale and the text forms of times and dates.
//
// Local seconds: seconds since 1970-01-01 00:00 UTC plus the local offset of
// that moment, i.e. the local wall clock counted as if it were UTC. Breaking
// local seconds down with the UTC calendar gives the local calendar fields;
// the time of day is local seconds modulo 86400 and every local day is exactly
// 86400 local seconds long, summer-time switch days included.
//
// Local time comes from the operating system's time zone (TZ). Nothing here
// depends on the process locale.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// Signed offset of local time against UTC in seconds (east positive, e.g.
// 3600 in Central European winter, -18000 in New York winter). Set by
// UpdateLocalOffset at start and on the summer-time changeover days. NowLocal
// does not wait for it: it applies the zone's offset of the moment itself.
extern std::atomic<int> LocalOffset;

// 1 while summer (daylight saving) time is in force, else 0. Set by
// UpdateSummerTime; handed to the sun-time calculation.
extern std::atomic<int> SummerTimeFlag;

// Today's weekday bit as the timers use it: the bit of today's weekday, or 64
// when CheckHoliday found a holiday or free day. Kept by the scheduler.
extern std::atomic<int> TodayBit;

// Clock override for tests: a function returning UTC seconds since 1970.
// nullptr restores the system clock.
using UtcClock = std::int64_t (*)();
void SetUtcClock(UtcClock clock);
std::int64_t UtcNow();

// Offset of the OS time zone against UTC at the given UTC moment (signed seconds).
int LocalOffsetAt(std::int64_t utcSeconds);
// Local seconds of a UTC moment.
std::int64_t LocalSecondsFromUtc(std::int64_t utcSeconds);
// 1 when the OS time zone has summer time at the given UTC moment, else 0.
int SummerTimeAt(std::int64_t utcSeconds);
// 1 when the OS time zone has summer time at the given local time, else 0.
int SummerTimeAtLocal(std::int64_t localSeconds);
// The OS time zone's standard (winter) and summer offsets in the given year,
// signed seconds; equal in zones without summer time.
struct TZoneOffsets {
    int Standard;
    int Summer;
};
TZoneOffsets ZoneOffsets(int year);

void UpdateSummerTime();
void UpdateLocalOffset();

std::int64_t NowLocal();
int NowTimeOfDay();         // 0 to 86399
std::int64_t TodayStart();  // local seconds of today 00:00
std::string TodayIsoDate(); // "yyyy-mm-dd"
int TodayWeekdayBit();      // bit of today's calendar weekday (no holiday check)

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

// Milliseconds since the engine started (monotonic).
std::int64_t TickMs();
// TickMs() - start; when start is later than the tick, twice the tick.
std::int64_t ElapsedMs(std::int64_t startTick);
