/*
 * Checks the conversions between local seconds, calendar fields and text, and the clock readings
 * in several time zones. Local seconds count a wall-clock reading as if it were UTC, so the
 * expected values come from Local and need no zone. The zone tests set a zone, and those that read
 * the present time also fix the UTC clock and refresh the shared LocalOffset and SummerTimeFlag
 * before comparing. That order matters, since both globals hold whatever the last refresh
 * computed.
 */
#include "engine/core/DateTime.h"

#include "testsupport/engine/TestClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Local seconds of a local wall-clock reading.
std::int64_t Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    // No zone offset is applied, so every day is 86400 long and a reading that the clock change
    // skips still has a value of its own.
    return UtcSeconds(year, month, day, hour, minute, second);
}

TEST(DateTime, FormatsDatesAndTimes) {
    struct Case {
        std::int64_t local;
        const char* dateTimeSlash;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {Local(2020, 3, 7, 14, 5, 9), "07.03.2020/14:05:09", "07.03.2020", "14:05:09"},
        {Local(1970, 1, 1), "01.01.1970/00:00:00", "01.01.1970", "00:00:00"},
        {Local(2024, 2, 29, 23, 59, 59), "29.02.2024/23:59:59", "29.02.2024", "23:59:59"},
        {Local(2100, 12, 31, 12, 0, 1), "31.12.2100/12:00:01", "31.12.2100", "12:00:01"},
        {Local(2040, 6, 1, 8, 0, 0), "01.06.2040/08:00:00", "01.06.2040", "08:00:00"},    // past 2038
        {Local(1969, 12, 31, 23, 0, 0), "31.12.1969/23:00:00", "31.12.1969", "23:00:00"}, // before 1970
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatLocalDateTime(c.local, '/'), c.dateTimeSlash);
        EXPECT_EQ(FormatLocalDate(c.local), c.date);
        EXPECT_EQ(FormatLocalTime(c.local), c.time);
    }
    EXPECT_EQ(FormatLocalDateTime(Local(2020, 3, 7, 14, 5, 9), ' '), "07.03.2020 14:05:09");
    // Plain seconds are taken modulo one day.
    EXPECT_EQ(FormatLocalTime(27000), "07:30:00");
    // One day and 61 seconds leaves 61 seconds, which is 00:01:01.
    EXPECT_EQ(FormatLocalTime(86400 + 61), "00:01:01");
    // The C++ remainder of -1 is -1, so a negative value has to be wrapped up into the day: -1
    // becomes 86399, or 23:59:59.
    EXPECT_EQ(FormatLocalTime(-1), "23:59:59");
}

TEST(DateTime, FormatDuration) {
    // Hours do not wrap at a day, so 86400 is 24:00:00, and they grow beyond two digits when
    // needed. The largest duration shown is 9999 * 3600 + 3599 = 35999999; one second more gives
    // the fixed text 9999:99:99. Negative input gives zero.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "00:00:00"},          {3723, "01:02:03"},       {59, "00:00:59"},
        {86400, "24:00:00"},      {359999, "99:59:59"},     {360000, "100:00:00"},
        {35999999, "9999:59:59"}, {36000000, "9999:99:99"}, {-5, "00:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatDuration(seconds), text) << seconds;
}

TEST(DateTime, DetectsSeparator) {
    // Digits and letters are passed over, so 12a:30 still yields the colon. A leading minus counts
    // as a separator, and a text without one yields the null character.
    const std::pair<const char*, char> cases[] = {
        {"7:30", ':'},  {"24.12.2024", '.'}, {"24/12/2024", '/'}, {"7 30", ' '}, {"12a:30", ':'},
        {"2024", '\0'}, {"", '\0'},          {"abc", '\0'},       {"-5", '-'},
    };
    for (const auto& [text, sep] : cases)
        EXPECT_EQ(DetectSeparator(text), sep) << text;
}

TEST(DateTime, ParseTime) {
    // A space as separator lets the parser find the one in the text, so 7:30 and 7.30 both give
    // 27000. Any other value is looked for as it is.
    struct Case {
        const char* text;
        char sep;
        std::int64_t seconds;
    };
    // A text without the requested separator is a plain count of seconds: 3600 stays 3600, and
    // 12:30 searched for a point gives the leading 12. Fields are not limited to clock ranges, so
    // 0:90 is 5400 and 25:00 is 90000. An unreadable field counts as 0, and a huge hour stops at
    // 2147483647 before it is multiplied in 64 bits.
    const Case cases[] = {
        {"7:30", ' ', 27000}, {"7", ' ', 7},
        {":30", ':', 0},      {"12:30:15", ' ', 45015},
        {"7.30", ' ', 27000}, {"", ' ', 0},
        {"abc", ' ', 0},      {"10:xx", ' ', 36000},
        {"1:2:3", ':', 3723}, {"25:00", ':', 90000},
        {"0:90", ':', 5400},  {"07:30:00", ':', 27000},
        {"3600", ':', 3600},  {"-5", ' ', 0},
        {"12:30", '.', 12},   {"99999999999:0", ':', 2147483647LL * 3600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTime(c.text, c.sep), c.seconds) << c.text << " sep '" << c.sep << "'";
}

TEST(DateTime, ParseDate) {
    // The result is the start of the day in local seconds, negative before 1970. Rejected texts
    // give 0, which is also the value of 1 January 1970.
    struct Case {
        const char* text;
        char sep;
        std::int64_t local;
    };
    // The earliest date accepted is 01.01.1900. Day and month are checked against the calendar, so
    // 29.02.2024 passes while 29.02.2023 and 31.04.2024 give 0, unlike LocalDayStart, which
    // carries such values over. A time behind the date is ignored, and all three date fields must
    // be present.
    const Case cases[] = {
        {"24.12.2024", '.', Local(2024, 12, 24)},
        {"24.12.2024", ' ', Local(2024, 12, 24)},
        {"1.1.2024", ' ', Local(2024, 1, 1)},
        {"24/12/2024", ' ', Local(2024, 12, 24)},
        {"29.02.2024", '.', Local(2024, 2, 29)},
        {"01.01.1900", '.', Local(1900, 1, 1)},
        {"31.03.2024", '.', Local(2024, 3, 31)},  // summer-time switch day
        {"27.10.2024", '.', Local(2024, 10, 27)}, // and back
        {"24.12.2024 18:00:00", ' ', Local(2024, 12, 24)},
        {"12:30", ' ', 45000}, // a time, read by ParseTime
        {"31.12.1899", '.', 0},
        {"29.02.2023", '.', 0},
        {"31.04.2024", '.', 0},
        {"32.01.2024", '.', 0},
        {"00.01.2024", '.', 0},
        {"01.00.2024", '.', 0},
        {"01.13.2024", '.', 0},
        {"24.12", '.', 0},
        {".12.2024", '.', 0},
        {"20241224", ' ', 0},
        {"", ' ', 0},
        {"24-12-2024", '.', 0},
        {"xx.yy.zzzz", '.', 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDate(c.text, c.sep), c.local) << c.text;
}

TEST(DateTime, ParseDateTime) {
    // The separator belongs to the date; the time after it is split off by a space or a slash.
    struct Case {
        const char* text;
        char sep;
        std::int64_t local;
    };
    // A missing time means midnight and missing seconds mean 0. A text with only a time gives its
    // seconds, so 12:30:15 is 45015. A date that is not valid makes the whole result 0, even when
    // the time behind it is readable.
    const Case cases[] = {
        {"24.12.2024 18:30:05", ' ', Local(2024, 12, 24, 18, 30, 5)},
        {"24.12.2024/18:30:05", '.', Local(2024, 12, 24, 18, 30, 5)},
        {"24.12.2024", ' ', Local(2024, 12, 24)},
        {"24.12.2024 18:30", ' ', Local(2024, 12, 24, 18, 30)},
        {"1.1.2024 9:15", ' ', Local(2024, 1, 1, 9, 15)},
        {"01.07.2024 12:00:00", ' ', Local(2024, 7, 1, 12)},     // summer date, same clock reading
        {"31.03.2024 02:30:00", ' ', Local(2024, 3, 31, 2, 30)}, // hour skipped by the clock change
        {"12:30:15", ' ', 45015},
        {"24.12.2024 -5:00:00", ' ', Local(2024, 12, 24, 0, 5)}, // a sign never leaves the day
        {"31.12.1899 10:00:00", ' ', 0},
        {"30.02.2024 10:00:00", ' ', 0},
        {"garbage", ' ', 0},
        {"", ' ', 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDateTime(c.text, c.sep), c.local) << c.text;
}

TEST(DateTime, TextsRoundTrip) {
    // Includes both edges of the hour skipped in March, the 02:30 that occurs twice in October, a
    // leap day and a value beyond the 32-bit range. All samples are at or after 1970, which the
    // remainders below rely on.
    const std::int64_t samples[] = {
        Local(1970, 1, 1),          Local(2024, 3, 31, 1, 59, 59),  Local(2024, 3, 31, 3, 0, 0),
        Local(2024, 10, 27, 2, 30), Local(2024, 2, 29, 12, 34, 56), Local(1999, 12, 31, 23, 59, 59),
        Local(2000, 1, 1),          Local(2039, 1, 19, 3, 14, 8),   Local(2024, 7, 15, 0, 0, 1),
    };
    for (std::int64_t t : samples) {
        EXPECT_EQ(ParseDateTime(FormatLocalDateTime(t, ' '), ' '), t);
        // The point names the date separator, while the slash between date and time is recognised
        // without being passed.
        EXPECT_EQ(ParseDateTime(FormatLocalDateTime(t, '/'), '.'), t);
        // Formatting the date drops the time, so the round trip returns midnight of the same day.
        EXPECT_EQ(ParseDate(FormatLocalDate(t), '.'), t - t % 86400);
        EXPECT_EQ(ParseTime(FormatLocalTime(t), ':'), t % 86400);
    }
}

TEST(DateTime, CalendarFieldsAndWeekdayBits) {
    // Weekdays count from Sunday as 0, and the bits run downwards: Sunday is 64, Monday 32,
    // Saturday 1.
    const int bits[] = {64, 32, 16, 8, 4, 2, 1};
    for (int weekday = 0; weekday < 7; ++weekday)
        EXPECT_EQ(WeekdayBit(weekday), bits[weekday]);
    // A weekday outside 0 to 6 gives no bit at all, so it matches no day in a mask.
    EXPECT_EQ(WeekdayBit(-1), 0);
    EXPECT_EQ(WeekdayBit(7), 0);

    struct Case {
        std::int64_t local;
        // The fields follow the C struct tm: months count from 0, years from 1900 and weekdays
        // from Sunday, so Saturday 21 December 2024 is 21, 11, 124, 6.
        int day, month0, year1900, weekday;
    };
    const Case cases[] = {
        {Local(1970, 1, 1), 1, 0, 70, 4},
        {Local(2024, 12, 21, 23, 59, 59), 21, 11, 124, 6},
        {Local(2000, 2, 29, 12), 29, 1, 100, 2},
        {Local(2024, 3, 31), 31, 2, 124, 0},
        {Local(1969, 12, 31, 23, 59), 31, 11, 69, 3},
        {Local(2024, 11, 18), 18, 10, 124, 1},
    };
    for (const Case& c : cases) {
        // The case from 1969 is -60 seconds. It must round down to the day before 1 January 1970;
        // cutting towards zero would give the wrong date and weekday.
        const TLocalDate d = SplitLocalDate(c.local);
        EXPECT_EQ(d.Day, c.day);
        EXPECT_EQ(d.Month, c.month0);
        EXPECT_EQ(d.Year, c.year1900);
        EXPECT_EQ(d.Weekday, c.weekday) << FormatLocalDate(c.local);
    }
}

TEST(DateTime, DaysAreWhole86400SecondSteps) {
    // The arguments run day, month, year, the reverse of UtcSeconds and Local.
    EXPECT_EQ(LocalDayStart(31, 3, 2024), 1711843200);
    EXPECT_EQ(LocalDayStart(1, 1, 1970), 0);
    // Switch days are 86400 local seconds long like every other day.
    EXPECT_EQ(LocalDayStart(1, 4, 2024) - LocalDayStart(31, 3, 2024), 86400);
    // In a zone with summer time this day lasts 25 hours of real time, but local seconds follow
    // the clock face and not elapsed time.
    EXPECT_EQ(LocalDayStart(28, 10, 2024) - LocalDayStart(27, 10, 2024), 86400);
    EXPECT_EQ(LocalDayStart(1, 3, 2024) - LocalDayStart(1, 2, 2024), 29 * 86400);
    // Out-of-range day and month carry over.
    EXPECT_EQ(LocalDayStart(32, 1, 2024), LocalDayStart(1, 2, 2024));
    // Month 13 becomes January of the next year.
    EXPECT_EQ(LocalDayStart(1, 13, 2024), LocalDayStart(1, 1, 2025));
    // Day 0 is the last day of the month before, here 29 February in a leap year.
    EXPECT_EQ(LocalDayStart(0, 3, 2024), LocalDayStart(29, 2, 2024));
    // Hours carry over as well: hour 25 on 24 December is 01:00 on the 25th.
    EXPECT_EQ(ComposeLocalSeconds(24, 12, 2024, 25, 0, 0), Local(2024, 12, 25, 1));

    EXPECT_EQ(ClockSeconds(7, 30, 0), 27000);
    EXPECT_EQ(ClockSeconds(23, 59, 59), 86399);
    // Only the time of day is split off; the date in the value has no effect.
    const TClock c = SplitClock(Local(2024, 5, 5, 13, 14, 15));
    EXPECT_EQ(c.Hour, 13);
    EXPECT_EQ(c.Minute, 14);
    EXPECT_EQ(c.Second, 15);
}

TEST(DateTime, ClockReadingsInBerlin) {
    ScopedTimeZone zone("Europe/Berlin");
    struct Case {
        std::int64_t utc;
        std::int64_t local;
        int offset;
        int summer;
        int bit;
        const char* iso;
    };
    // The second case crosses midnight: 22:30 UTC on 1 July is 00:30 on 2 July, so date and
    // weekday bit must come from local time, giving 16 for Tuesday.
    const Case cases[] = {
        {UtcSeconds(2024, 12, 21, 10, 0, 0), Local(2024, 12, 21, 11), 3600, 0, 1, "2024-12-21"},
        {UtcSeconds(2024, 7, 1, 22, 30, 0), Local(2024, 7, 2, 0, 30), 7200, 1, 16, "2024-07-02"},
        // Last Sunday of March: 01:59:59 is winter time, the next second is 03:00 summer time.
        {UtcSeconds(2024, 3, 31, 0, 59, 59), Local(2024, 3, 31, 1, 59, 59), 3600, 0, 64, "2024-03-31"},
        {UtcSeconds(2024, 3, 31, 1, 0, 0), Local(2024, 3, 31, 3, 0, 0), 7200, 1, 64, "2024-03-31"},
        // Last Sunday of October: summer time until 03:00, then 02:00 winter time.
        {UtcSeconds(2024, 10, 27, 0, 59, 59), Local(2024, 10, 27, 2, 59, 59), 7200, 1, 64, "2024-10-27"},
        {UtcSeconds(2024, 10, 27, 1, 0, 0), Local(2024, 10, 27, 2, 0, 0), 3600, 0, 64, "2024-10-27"},
    };
    for (const Case& c : cases) {
        ScopedUtcClock clock(c.utc);
        // The clock has to be set first, because offset and flag depend on the moment at which
        // they are refreshed.
        UpdateLocalOffset();
        UpdateSummerTime();
        EXPECT_EQ(LocalOffset.load(), c.offset);
        EXPECT_EQ(SummerTimeFlag.load(), c.summer);
        EXPECT_EQ(NowLocal(), c.local);
        EXPECT_EQ(NowTimeOfDay(), c.local % 86400);
        EXPECT_EQ(TodayStart(), c.local - c.local % 86400);
        EXPECT_EQ(TodayWeekdayBit(), c.bit);
        EXPECT_EQ(TodayIsoDate(), c.iso);
    }
    // These readings avoid the hour missing in March and the one that occurs twice in October,
    // where a local reading alone does not settle the answer.
    EXPECT_EQ(SummerTimeAtLocal(Local(2024, 3, 31, 1, 59)), 0);
    EXPECT_EQ(SummerTimeAtLocal(Local(2024, 3, 31, 3, 0)), 1);
    EXPECT_EQ(SummerTimeAtLocal(Local(2024, 10, 27, 3, 0)), 0);
    const TZoneOffsets offsets = ZoneOffsets(2024);
    EXPECT_EQ(offsets.Standard, 3600);
    EXPECT_EQ(offsets.Summer, 7200);
    // The clock object of each case ends with its loop pass, so this refresh replaces the offset
    // and flag that the last case left.
    UpdateLocalOffset();
    UpdateSummerTime();
}

// West of UTC the offset is negative and the local date stays the local date.
TEST(DateTime, ClockReadingsWestOfUtc) {
    ScopedTimeZone zone("America/New_York");
    struct Case {
        std::int64_t utc;
        std::int64_t local;
        int offset;
        int summer;
        const char* text;
    };
    // In the first case 03:00 UTC on 15 January is 22:00 on the 14th, so the local date is a day
    // behind. The two March cases are one second apart and jump from 01:59:59 to 03:00:00.
    const Case cases[] = {
        {UtcSeconds(2024, 1, 15, 3, 0, 0), Local(2024, 1, 14, 22), -18000, 0, "14.01.2024 22:00:00"},
        {UtcSeconds(2024, 7, 4, 16, 0, 0), Local(2024, 7, 4, 12), -14400, 1, "04.07.2024 12:00:00"},
        {UtcSeconds(2024, 3, 10, 6, 59, 59), Local(2024, 3, 10, 1, 59, 59), -18000, 0, "10.03.2024 01:59:59"},
        {UtcSeconds(2024, 3, 10, 7, 0, 0), Local(2024, 3, 10, 3, 0, 0), -14400, 1, "10.03.2024 03:00:00"},
        {UtcSeconds(2024, 11, 3, 6, 0, 0), Local(2024, 11, 3, 1, 0, 0), -18000, 0, "03.11.2024 01:00:00"},
    };
    for (const Case& c : cases) {
        ScopedUtcClock clock(c.utc);
        UpdateLocalOffset();
        UpdateSummerTime();
        EXPECT_EQ(LocalOffset.load(), c.offset);
        EXPECT_EQ(SummerTimeFlag.load(), c.summer);
        EXPECT_EQ(NowLocal(), c.local);
        EXPECT_EQ(FormatLocalDateTime(NowLocal(), ' '), c.text);
        // Characters 8 and 9 of the ISO date are the day, which must equal the first two
        // characters of the expected text, 14 in the first case.
        EXPECT_EQ(TodayIsoDate().substr(8, 2), std::string(c.text, 2));
    }
    const TZoneOffsets offsets = ZoneOffsets(2024);
    EXPECT_EQ(offsets.Standard, -18000);
    EXPECT_EQ(offsets.Summer, -14400);
    // Parsing does not depend on the zone.
    EXPECT_EQ(ParseDateTime("14.01.2024 22:00:00", ' '), Local(2024, 1, 14, 22));
}

TEST(DateTime, SouthernZoneOffsets) {
    ScopedTimeZone zone("Australia/Sydney");
    const TZoneOffsets offsets = ZoneOffsets(2024);
    // January is summer here, so the standard offset cannot simply be the one in force at the
    // start of the year: 36000 is the July value and 39600 the January one.
    EXPECT_EQ(offsets.Standard, 36000);
    EXPECT_EQ(offsets.Summer, 39600);
    EXPECT_EQ(SummerTimeAtLocal(Local(2024, 1, 10, 12)), 1);
    EXPECT_EQ(SummerTimeAtLocal(Local(2024, 7, 10, 12)), 0);
}

TEST(DateTime, MillisecondTick) {
    const std::int64_t start = TickMs();
    EXPECT_GE(start, 0);
    EXPECT_GE(ElapsedMs(start), 0);
    // A start later than the tick gives twice the tick.
    const std::int64_t elapsed = ElapsedMs(start + 1000000);
    // The start lies 1000000 ms, nearly 17 minutes, ahead, so the tick cannot reach it during the
    // test. The tick has not fallen below the first reading, hence at least twice that value, and
    // a doubled number is even.
    EXPECT_GE(elapsed, 2 * start);
    EXPECT_EQ(elapsed % 2, 0);
}

} // namespace
