/*
 * Turns UTC seconds, from the system clock or an installed override, into local seconds by adding
 * the offset that localtime_r reports for that very moment. The time-of-day, date and weekday
 * functions start from NowLocal, while mktime serves the opposite direction, from local fields to
 * the zone's offset and summer flag. LocalOffset and SummerTimeFlag are snapshots that hold their
 * last stored value until the Update functions run again. Ticks come from a separate steady clock
 * and ignore the override.
 */
#include "engine/core/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

std::atomic<int> LocalOffset{0};
std::atomic<int> SummerTimeFlag{0};
std::atomic<int> TodayBit{0};

namespace {

std::atomic<UtcClock> clockOverride{nullptr};

std::tm LocalTm(std::int64_t utcSeconds) {
    std::tm tm{};
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    // A failed conversion gives an all-zero tm, which callers then read as offset 0 and no summer
    // time.
    if (!localtime_r(&t, &tm)) tm = std::tm{};
    return tm;
}

const std::chrono::steady_clock::time_point tickStart = std::chrono::steady_clock::now();

} // namespace

void SetUtcClock(UtcClock clock) {
    clockOverride.store(clock);
}

std::int64_t UtcNow() {
    if (UtcClock clock = clockOverride.load()) return clock();
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::int64_t UtcNowExact() {
    if (UtcClock clock = clockOverride.load()) return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int LocalOffsetAt(std::int64_t utcSeconds) {
    return static_cast<int>(LocalTm(utcSeconds).tm_gmtoff);
}

std::int64_t LocalSecondsFromUtc(std::int64_t utcSeconds) {
    return utcSeconds + LocalOffsetAt(utcSeconds);
}

int SummerTimeAt(std::int64_t utcSeconds) {
    return LocalTm(utcSeconds).tm_isdst > 0 ? 1 : 0;
}

namespace {

// mktime of local calendar fields, the OS deciding summer time.
std::tm NormalizedLocal(std::int64_t localSeconds) {
    const TLocalDate d = SplitLocalDate(localSeconds);
    const TClock c = SplitClock(localSeconds);
    std::tm tm{};
    tm.tm_year = d.Year;
    tm.tm_mon = d.Month;
    tm.tm_mday = d.Day;
    tm.tm_hour = c.Hour;
    tm.tm_min = c.Minute;
    tm.tm_sec = c.Second;
    // -1 lets mktime settle summer time from the zone rules; it also fills tm_gmtoff, which
    // ZoneOffsets reads.
    tm.tm_isdst = -1;
    if (std::mktime(&tm) == static_cast<std::time_t>(-1)) tm.tm_isdst = 0;
    return tm;
}

} // namespace

int SummerTimeAtLocal(std::int64_t localSeconds) {
    return NormalizedLocal(localSeconds).tm_isdst > 0 ? 1 : 0;
}

TZoneOffsets ZoneOffsets(int year) {
    // Noon (43200 s) on 1 January and 1 July samples both halves of the year. The smaller offset
    // counts as standard, so southern zones, with summer in January, also come out right.
    const int january = static_cast<int>(NormalizedLocal(LocalDayStart(1, 1, year) + 43200).tm_gmtoff);
    const int july = static_cast<int>(NormalizedLocal(LocalDayStart(1, 7, year) + 43200).tm_gmtoff);
    return january <= july ? TZoneOffsets{january, july} : TZoneOffsets{july, january};
}

void UpdateSummerTime() {
    SummerTimeFlag.store(SummerTimeAt(UtcNow()));
}

void UpdateLocalOffset() {
    LocalOffset.store(LocalOffsetAt(UtcNow()));
}

std::int64_t NowLocal() {
    return LocalSecondsFromUtc(UtcNow());
}

int MsUntilLocalSecond(std::int64_t localSecond) {
    constexpr std::int64_t kMinuteMs = 60000;
    // A test clock moves only when the test sets it.
    if (clockOverride.load() != nullptr) return static_cast<int>(kMinuteMs);
    // The seconds as UtcNow reads them, which may lag the system clock's
    // milliseconds by a clock tick at the turn of a second.
    const std::int64_t second = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    // Only the distance in local seconds is used. With second = 1000, offset 3600 and localSecond
    // = 4605, target is 1005; at ms = 1000250 the result is 4750.
    const std::int64_t target = second + (localSecond - LocalSecondsFromUtc(second));
    return static_cast<int>(std::clamp<std::int64_t>(target * 1000 - ms, -1000, kMinuteMs));
}

int NowTimeOfDay() {
    return static_cast<int>(FloorMod(NowLocal(), SecondsPerDay));
}

std::int64_t TodayStart() {
    // One reading serves both terms; a second one could fall past midnight.
    const std::int64_t now = NowLocal();
    return now - FloorMod(now, SecondsPerDay);
}

std::string TodayIsoDate() {
    return FormatIsoDate(NowLocal());
}

int TodayWeekdayBit() {
    return WeekdayBit(SplitLocalDate(NowLocal()).Weekday);
}

std::int64_t TickMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tickStart)
        .count();
}

std::int64_t ElapsedMs(std::int64_t startTick) {
    const std::int64_t now = TickMs();
    return startTick > now ? 2 * now : now - startTick;
}
