/*
 * Computes a year's holidays and tests dates against them as text. BuildHolidayList writes
 * code=date pairs for one year, and FilterHolidays picks the configured codes out of them into
 * HolidayList. HolidayListYear remembers the year, so that CheckHolidayToday can tell when the
 * list has to be built again. ISO dates have a fixed width, so comparing them as text orders them
 * by date. A hit stores 64 in TodayBit; nothing here sets the bit back.
 */
#include "engine/core/schedule/Holidays.h"

#include "engine/core/DateTime.h"

#include <cstdint>
#include <cstdio>
#include <utility>

THolidaySettings HolidaySettings;
std::string HolidayList;
int HolidayListYear = 0;

namespace {

constexpr std::int64_t kDay = 86400;

std::string IsoDate(std::int64_t localSeconds) {
    const TLocalDate d = SplitLocalDate(localSeconds);
    char buf[32];
    // SplitLocalDate counts years from 1900 and months from 0, hence the two corrections.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.Year + 1900, d.Month + 1, d.Day);
    return buf;
}

bool IsIsoDate(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// A range is "first date, one character, '->', one character, second date".
// The search steps on past every "->", so it always ends.
bool InFreeDayRange(std::string_view date, std::string_view freeDays) {
    for (std::size_t pos = freeDays.find("->"); pos != std::string_view::npos;
         pos = freeDays.find("->", pos + 2)) {
        // Before the arrow there must be room for a date and one character (11), from the arrow on
        // for the arrow, one character and a date (13).
        if (pos < 11 || pos + 13 > freeDays.size()) continue;
        const std::string_view from = freeDays.substr(pos - 11, 10);
        const std::string_view to = freeDays.substr(pos + 3, 10);
        if (!IsIsoDate(from) || !IsIsoDate(to)) continue;
        // Both end dates belong to the range; a range written backwards matches no date.
        if (from <= date && to >= date) return true;
    }
    return false;
}

} // namespace

TMonthDay EasterSunday(int year) {
    const int a = year % 19, b = year / 100, c = year % 100;
    const int d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // For 2024, h is 4, l is 5 and m is 0, so n is 123: 123 / 31 gives month 3, 123 % 31 + 1 gives
    // day 31, Easter on 31 March.
    const int n = h + l - 7 * m + 114;
    return {n / 31, n % 31 + 1};
}

std::string BuildHolidayList(int year) {
    const TMonthDay easter = EasterSunday(year);
    const std::int64_t easterDay = LocalDayStart(easter.Day, easter.Month, year);
    // Buss- und Bettag: the last Wednesday on or before 22 November.
    const std::int64_t nov22 = LocalDayStart(22, 11, year);
    // Weekday counts from Sunday as 0, so Wednesday is 3; adding 7 keeps the difference from going
    // negative. In 2024, 22 November is a Friday (5): back is 2 and the date 20 November.
    const int back = (SplitLocalDate(nov22).Weekday - 3 + 7) % 7;

    const auto fixed = [year](int month, int day) { return IsoDate(LocalDayStart(day, month, year)); };
    // Offsets count from Easter Sunday: with Easter on 31 March 2024, -48 gives 12 February and 39
    // gives 9 May.
    const auto moving = [easterDay](int days) { return IsoDate(easterDay + days * kDay); };
    const std::pair<const char*, std::string> entries[] = {
        {"NJ", fixed(1, 1)},   {"HDK", fixed(1, 6)},  {"RM", moving(-48)},
        {"KF", moving(-2)},    {"OM", moving(1)},     {"M1", fixed(5, 1)},
        {"HF", moving(39)},    {"PM", moving(50)},    {"FL", moving(60)},
        {"J17", fixed(6, 17)}, {"MH", fixed(8, 15)},  {"DE", fixed(10, 3)},
        {"RT", fixed(10, 31)}, {"AH", fixed(11, 1)},  {"BB", IsoDate(nov22 - back * kDay)},
        {"HA", fixed(12, 24)}, {"W1", fixed(12, 25)}, {"W2", fixed(12, 26)},
        {"SI", fixed(12, 31)},
    };
    // The leading ';' lets the first code be found by the same ";code=" key as the others.
    std::string list = ";";
    for (const auto& [code, date] : entries)
        list.append(code).append("=").append(date).append(";");
    return list;
}

std::string BuildHolidayList() {
    return BuildHolidayList(SplitLocalDate(NowLocal()).Year + 1900);
}

std::string FilterHolidays(std::string_view codes, std::string_view builtList) {
    std::string result;
    std::size_t start = 0;
    // Codes ending in ';' leave start equal to the size, where substr is still valid and yields
    // the empty field that ends the loop.
    while (start <= codes.size()) {
        const std::size_t end = codes.find(';', start);
        const std::string_view code =
            codes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (code.empty()) break;
        // The ';' and '=' around the code keep it from matching a part of a longer one.
        const std::string key = ";" + std::string(code) + "=";
        const std::size_t at = builtList.find(key);
        if (at != std::string_view::npos && at + key.size() + 10 <= builtList.size())
            result.append(builtList.substr(at + key.size(), 10)).append(";");
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return result;
}

void FilterHolidays() {
    const int year = SplitLocalDate(NowLocal()).Year + 1900;
    HolidayList = FilterHolidays(HolidaySettings.PublicHolidays, BuildHolidayList(year));
    HolidayListYear = year;
}

bool IsHolidayOrFreeDay(std::string_view isoDate, std::string_view holidays, std::string_view freeDays) {
    // An empty text is found in any string, so without this test it would count as a holiday.
    if (isoDate.empty()) return false;
    if (holidays.find(isoDate) != std::string_view::npos) return true;
    if (freeDays.find(isoDate) != std::string_view::npos) return true;
    return IsIsoDate(isoDate) && InFreeDayRange(isoDate, freeDays);
}

bool CheckHoliday(std::string_view isoDate, std::string_view holidays, std::string_view freeDays) {
    if (!IsHolidayOrFreeDay(isoDate, holidays, freeDays)) return false;
    TodayBit.store(64);
    return true;
}

bool CheckHolidayToday() {
    // The year starts at 0, so the first check builds the list. New codes within the same year
    // take effect only through another FilterHolidays call.
    if (SplitLocalDate(NowLocal()).Year + 1900 != HolidayListYear) FilterHolidays();
    return CheckHoliday(TodayIsoDate(), HolidayList, HolidaySettings.FreeDays);
}
