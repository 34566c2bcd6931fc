#pragma once
// The engine's clock: now in local seconds (common/DateTime.h: the time
// scale, its calendar and text forms), the offsets of the operating system's
// time zone (TZ), a clock override for tests and the monotonic tick. Nothing
// here depends on the process locale.

#include <atomic>
#include <cstdint>
#include <string>

#include "common/DateTime.h"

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
// UtcNow from the precise system clock: time(), which UtcNow reads, may
// still give the last second for a clock tick after the turn of a second.
std::int64_t UtcNowExact();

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
// Milliseconds until NowLocal() reads the given local second (0 or less when
// it has already begun on the system clock; at most a minute); a minute under
// a test clock.
int MsUntilLocalSecond(std::int64_t localSecond);
int NowTimeOfDay();         // 0 to 86399
std::int64_t TodayStart();  // local seconds of today 00:00
std::string TodayIsoDate(); // "yyyy-mm-dd"
int TodayWeekdayBit();      // bit of today's calendar weekday (no holiday check)

// Milliseconds since the engine started (monotonic).
std::int64_t TickMs();
// TickMs() - start; when start is later than the tick, twice the tick.
std::int64_t ElapsedMs(std::int64_t startTick);
