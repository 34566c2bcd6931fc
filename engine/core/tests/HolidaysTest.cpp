/*
 * Checks the chain from the Easter date through the full holiday list of a year and the selection
 * of single codes to the question whether a date is free. The first tests pass their inputs as
 * arguments and compare texts. The last one runs the same chain on the global settings, with a set
 * clock and time zone, and has to clear those globals at the end because there is no fixture to do
 * it.
 */
#include "engine/core/schedule/Holidays.h"

#include "engine/core/DateTime.h"
#include "testsupport/engine/TestClock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Holidays, EasterSunday) {
    struct Case {
        int year, month, day;
    };
    // Includes both ends of the possible range: 22 March in 1818 and 2285, 25 April in 1943 and
    // 2038.
    const Case cases[] = {
        {1818, 3, 22}, {1943, 4, 25}, {2000, 4, 23}, {2008, 3, 23}, {2011, 4, 24}, {2019, 4, 21},
        {2024, 3, 31}, {2025, 4, 20}, {2026, 4, 5},  {2038, 4, 25}, {2285, 3, 22},
    };
    for (const Case& c : cases) {
        const TMonthDay easter = EasterSunday(c.year);
        EXPECT_EQ(easter.Month, c.month) << c.year;
        EXPECT_EQ(easter.Day, c.day) << c.year;
    }
}

TEST(Holidays, BuildsEveryHolidayOfTheYear) {
    // Easter 2024 falls on 31 March, and the moving days lie at fixed distances from it: RM 48
    // days before, KF 2 before, OM 1 after, HF 39 after, PM 50 after and FL 60 after. The other
    // entries keep their calendar date, except BB, which depends on the weekday.
    EXPECT_EQ(BuildHolidayList(2024),
              ";NJ=2024-01-01;HDK=2024-01-06;RM=2024-02-12;KF=2024-03-29;OM=2024-04-01;M1=2024-05-01;"
              "HF=2024-05-09;PM=2024-05-20;FL=2024-05-30;J17=2024-06-17;MH=2024-08-15;DE=2024-10-03;"
              "RT=2024-10-31;AH=2024-11-01;BB=2024-11-20;HA=2024-12-24;W1=2024-12-25;W2=2024-12-26;"
              "SI=2024-12-31;");
    // Easter on 24 April pushes the moving days across month ends.
    EXPECT_EQ(FilterHolidays("RM;KF;OM;HF;PM;FL", BuildHolidayList(2011)),
              "2011-03-07;2011-04-22;2011-04-25;2011-06-02;2011-06-13;2011-06-23;");
}

TEST(Holidays, BussUndBettagIsTheLastWednesdayOnOrBefore22November) {
    // In 2023 the 22nd is itself a Wednesday and counts. In 2022 it is a Tuesday, so the date goes
    // back six days to the 16th, the earliest possible one.
    const std::pair<int, const char*> cases[] = {
        {2021, "2021-11-17;"}, {2022, "2022-11-16;"}, {2023, "2023-11-22;"},
        {2024, "2024-11-20;"}, {2025, "2025-11-19;"}, {2027, "2027-11-17;"},
    };
    for (const auto& [year, date] : cases)
        EXPECT_EQ(FilterHolidays("BB", BuildHolidayList(year)), date);
}

TEST(Holidays, FiltersSelectedCodesInTheirOrder) {
    const std::string built = BuildHolidayList(2024);
    // The result follows the order of the request, not the calendar, and each date in it ends with
    // a semicolon whether or not the request does.
    const std::pair<const char*, const char*> cases[] = {
        {"NJ;OM;W1", "2024-01-01;2024-04-01;2024-12-25;"},
        {"W1;NJ", "2024-12-25;2024-01-01;"},
        {"NJ;OM;W1;", "2024-01-01;2024-04-01;2024-12-25;"},
        {"NJ;;OM", "2024-01-01;"}, // an empty field ends the list
        {"XX;HA", "2024-12-24;"},  // unknown codes add nothing
        {"H;HDK", "2024-01-06;"},  // codes match whole
        {"", ""},
        {";NJ", ""},
    };
    for (const auto& [codes, list] : cases)
        EXPECT_EQ(FilterHolidays(codes, built), list) << codes;
}

TEST(Holidays, HolidayAndFreeDayChecks) {
    const std::string holidays = "2024-01-01;2024-04-01;2024-12-25;";
    struct Case {
        const char* date;
        const char* freeDays;
        bool free;
    };
    // Both ends of a range belong to it: 1 and 15 August are free, 31 July and 16 August are not.
    // The arrow may stand between spaces or underscores, and the last semicolon may be missing.
    const Case cases[] = {
        {"2024-04-01", "", true},
        {"2024-04-02", "", false},
        {"2024-05-10", "2024-05-10;", true},
        {"2024-08-10", "2024-08-01 -> 2024-08-15", true},
        {"2024-08-01", "2024-08-01 -> 2024-08-15", true},
        {"2024-08-15", "2024-08-01 -> 2024-08-15", true},
        {"2024-08-16", "2024-08-01 -> 2024-08-15", false},
        {"2024-07-31", "2024-08-01 -> 2024-08-15", false},
        {"2024-08-10", "2024-08-01_->_2024-08-15;", true},
        // Ranges one after the other: every range is looked at.
        {"2024-12-30", "2024-08-01 -> 2024-08-15;2024-12-27 -> 2024-12-31;", true},
        {"2024-10-02", "2024-05-10;2024-08-01 -> 2024-08-15;2024-10-01 -> 2024-10-04;", true},
        {"2024-10-05", "2024-05-10;2024-08-01 -> 2024-08-15;2024-10-01 -> 2024-10-04;", false},
        // Broken ranges are stepped over, the search ends.
        {"2024-08-10", "->->->", false},
        {"2024-08-10", "-> 2024-08-15;2024-08-01 -> 2024-08-15", true},
        {"2024-08-10", "2024-08-01 ->", false},
        {"2024-08-10", "2024-08-01 -> 2024-08", false},
        {"2024-08-10", "xxxxxxxxxxx -> 2024-08-15", false},
        {"", "2024-08-01 -> 2024-08-15", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsHolidayOrFreeDay(c.date, holidays, c.freeDays), c.free) << c.date << " in " << c.freeDays;
        // Starts from a value other than 64, so the test sees both outcomes: a free day replaces
        // the bit with 64, an ordinary day leaves the 32 alone.
        TodayBit.store(32);
        EXPECT_EQ(CheckHoliday(c.date, holidays, c.freeDays), c.free);
        EXPECT_EQ(TodayBit.load(), c.free ? 64 : 32);
    }
}

TEST(Holidays, ListFollowsTheYear) {
    // The zone decides the turn of the year below: 23:30 UTC on 31 December is already 1 January
    // in Berlin.
    ScopedTimeZone zone("Europe/Berlin");
    ScopedUtcClock clock(UtcSeconds(2024, 6, 1, 10));
    HolidaySettings.PublicHolidays = "NJ;OM;W1";
    HolidaySettings.FreeDays = "2024-08-01 -> 2024-08-15";
    FilterHolidays();
    EXPECT_EQ(HolidayList, "2024-01-01;2024-04-01;2024-12-25;");
    EXPECT_EQ(HolidayListYear, 2024);

    // The weekday bit is set first because CheckHolidayToday only replaces it on a free day and
    // otherwise leaves it standing.
    TodayBit.store(TodayWeekdayBit());
    EXPECT_FALSE(CheckHolidayToday());
    EXPECT_EQ(TodayBit.load(), 1); // a Saturday

    clock.Set(UtcSeconds(2024, 8, 9, 12));
    // 9 August is not in the holiday list; it is free through the range in FreeDays.
    EXPECT_TRUE(CheckHolidayToday());
    EXPECT_EQ(TodayBit.load(), 64);

    // New Year's Day, 00:30 local time: the list is renewed for the new year.
    clock.Set(UtcSeconds(2024, 12, 31, 23, 30));
    TodayBit.store(TodayWeekdayBit());
    // FilterHolidays is not called again here, so the check itself has to notice that the list
    // belongs to 2024 and rebuild it before it looks for the date.
    EXPECT_TRUE(CheckHolidayToday());
    EXPECT_EQ(HolidayListYear, 2025);
    EXPECT_EQ(HolidayList, "2025-01-01;2025-04-21;2025-12-25;");
    EXPECT_EQ(TodayBit.load(), 64);

    HolidaySettings = THolidaySettings{};
    HolidayList.clear();
    HolidayListYear = 0;
}

} // namespace
