#pragma once
// Public holidays and free days. A holiday or free day runs the Sunday
// entries of timers and time tables: CheckHoliday turns today's weekday bit
// (TodayBit) into 64.
//
// The texts here are used by the execution thread only (engine start and the
// scheduler); they need no lock.

#include <string>
#include <string_view>

// Holiday settings of the engine file's configuration section.
struct THolidaySettings {
    // PUBHOLIS=: the selected holiday codes separated by ';' (e.g. "NJ;OM;W1"),
    // in the order the holiday list is built; an empty field ends the list.
    std::string PublicHolidays;
    // FREEDAYS=: single ISO dates (yyyy-mm-dd) and ranges written as
    // "yyyy-mm-dd -> yyyy-mm-dd" (any one character on either side of "->").
    std::string FreeDays;
};
extern THolidaySettings HolidaySettings;

// The holiday list: the dates of the selected codes, each "yyyy-mm-dd;".
extern std::string HolidayList;
// The year HolidayList was built for (0 before the first FilterHolidays).
extern int HolidayListYear;

struct TMonthDay {
    int Month; // 1..12
    int Day;
};
// Easter Sunday of a Gregorian year (anonymous Gregorian computus).
TMonthDay EasterSunday(int year);

// Every holiday of the year: ";NJ=2024-01-01;HDK=2024-01-06;...;SI=2024-12-31;"
// (codes NJ HDK RM KF OM M1 HF PM FL J17 MH DE RT AH BB HA W1 W2 SI).
std::string BuildHolidayList(int year);
// The same for the current local year.
std::string BuildHolidayList();

// The holiday list for the selected codes out of a built list: the date of
// each code in the codes' order, followed by ';'. Unknown codes add nothing.
std::string FilterHolidays(std::string_view codes, std::string_view builtList);
// Sets HolidayList and HolidayListYear from HolidaySettings for the current year.
void FilterHolidays();

// True when the ISO date is in the holiday list, in the free days, or inside
// a free-day range.
bool IsHolidayOrFreeDay(std::string_view isoDate, std::string_view holidays, std::string_view freeDays);
// As IsHolidayOrFreeDay; on true TodayBit becomes 64.
bool CheckHoliday(std::string_view isoDate, std::string_view holidays, std::string_view freeDays);
// CheckHoliday for today with HolidayList and HolidaySettings; the holiday
// list is rebuilt first when the year has changed since it was built.
bool CheckHolidayToday();
