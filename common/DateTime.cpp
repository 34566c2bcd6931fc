/*
 * Turns local seconds into calendar fields and text and back, by pure integer arithmetic.
 * Splitting and formatting divide the seconds into a day number and a clock part, and
 * CivilFromDays makes the date from the day number; composing goes the other way through
 * DaysFromCivil. The parsers find a separator, read the fields as numbers, and send dates through
 * ReadDateFields before composing them. Floor division underlies all of this, so moments before
 * 1970 work like later ones.
 */
#include "common/DateTime.h"

#include <cstdio>

#include "common/NumberText.h"

// C++ division truncates toward zero, so a quotient with a remainder and unlike signs is lowered
// by one: -1 / 86400 is 0 and becomes -1, the day before 1970-01-01. b must not be 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
    return a - FloorDiv(a, b) * b;
}

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // The year is counted from March, which puts the leap day at its end; January and February
    // therefore belong to the year before.
    y -= m <= 2;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    // (153 * n + 2) / 5 is the number of days before month n counted from March: n = 1, April,
    // gives 155 / 5 = 31.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01. For
    // 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t Year;
    int Month; // 1..12
    int Day;
};

Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era: doe 146096 gives 145999 / 365 = 399, where without it the year would come out as 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March: 0 to 9 are March to December, 10 and 11 are January and February, for
    // which the next line adds the year back.
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

bool IsLeapYear(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(std::int64_t y, int m) {
    static constexpr int SecondsPerDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : SecondsPerDays[m - 1];
}

// Leading decimal integer of a text field (0 when none; saturating).
std::int64_t LeadingInt(std::string_view s) {
    return CStrToInt(s);
}

// Calendar fields of a local time (month 1..12, full year), validated like a
// date text: day 1 to the month's length, month 1..12, year from 1900.
bool IsValidDate(std::int64_t day, std::int64_t month, std::int64_t year) {
    // The month must be checked before DaysInMonth runs, because that function indexes its table
    // with it.
    return year >= 1900 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, static_cast<int>(month));
}

struct DateFields {
    bool Ok = false;
    int Day = 0;
    int Month = 0;
    int Year = 0;
    std::size_t AfterSecondSeparator = 0; // index of the year's first character
};

// Day, month and year of "d<sep>m<sep>y".
DateFields ReadDateFields(std::string_view text, char sep) {
    DateFields f;
    const std::size_t first = text.find(sep);
    if (first == std::string_view::npos || first == 0) return f;
    const std::size_t second = text.find(sep, first + 1);
    const std::int64_t day = LeadingInt(text.substr(0, first));
    const std::int64_t month = LeadingInt(text.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
    if (second == std::string_view::npos) return f;
    f.AfterSecondSeparator = second + 1;
    // At most four characters are read, so a clock behind the year does not disturb it: "2024
    // 10:15" gives 2024.
    const std::int64_t year = LeadingInt(text.substr(second + 1, 4));
    // The check works on the 64-bit values, before the casts below, so a huge number cannot wrap
    // into a valid day or month.
    if (!IsValidDate(day, month, year)) return f;
    f.Ok = true;
    f.Day = static_cast<int>(day);
    f.Month = static_cast<int>(month);
    f.Year = static_cast<int>(year);
    return f;
}

} // namespace

int WeekdayBit(int weekday) {
    return weekday >= 0 && weekday <= 6 ? 1 << (6 - weekday) : 0;
}

TLocalDate SplitLocalDate(std::int64_t localSeconds) {
    const std::int64_t days = FloorDiv(localSeconds, SecondsPerDay);
    const Civil c = CivilFromDays(days);
    TLocalDate d;
    d.Day = c.Day;
    d.Month = c.Month - 1;
    d.Year = static_cast<int>(c.Year - 1900);
    // The floor modulo keeps the result in 0..6 for earlier days too: day -1 gives 3, a Wednesday.
    d.Weekday = static_cast<int>(FloorMod(days + 4, 7)); // 1970-01-01 was a Thursday
    return d;
}

std::int64_t ComposeLocalSeconds(int day, int month, int year, std::int64_t hour, std::int64_t minute,
                                 std::int64_t second) {
    // Carry the month into the year first, the day through the day count.
    const std::int64_t m0 = static_cast<std::int64_t>(month) - 1;
    // Month 14 of 2023 has m0 = 13, which gives year 2024 and month 2; month 0 gives December of
    // the year before.
    const std::int64_t y = year + FloorDiv(m0, 12);
    const int m = static_cast<int>(FloorMod(m0, 12)) + 1;
    // The day is added to the first of the month, so day 0 is the last day of the previous month
    // and day 32 runs into the next. Clock values carry over the same way.
    const std::int64_t days = DaysFromCivil(y, m, 1) + day - 1;
    return days * SecondsPerDay + hour * 3600 + minute * 60 + second;
}

std::int64_t LocalDayStart(int day, int month, int year) {
    return ComposeLocalSeconds(day, month, year, 0, 0, 0);
}

int ClockSeconds(int hour, int minute, int second) {
    return hour * 3600 + minute * 60 + second;
}

TClock SplitClock(std::int64_t seconds) {
    // Brings the seconds into 0..86399 before the cast, so the value fits an int and -1 reads as
    // 23:59:59.
    const int s = static_cast<int>(FloorMod(seconds, SecondsPerDay));
    return {s / 3600, s / 60 % 60, s % 60};
}

std::string FormatDuration(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    // The cap stands before the casts to int, which larger hour counts could overflow.
    if (seconds / 3600 > 9999) return "9999:99:99";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buf;
}

std::string FormatLocalDateTime(std::int64_t localSeconds, char separator) {
    const Civil c = CivilFromDays(FloorDiv(localSeconds, SecondsPerDay));
    const TClock t = SplitClock(localSeconds);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%lld%c%02d:%02d:%02d", c.Day, c.Month,
                  static_cast<long long>(c.Year), separator, t.Hour, t.Minute, t.Second);
    return buf;
}

std::string FormatLocalTime(std::int64_t seconds) {
    const TClock t = SplitClock(seconds);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
    return buf;
}

std::string FormatLocalDate(std::int64_t localSeconds) {
    const Civil c = CivilFromDays(FloorDiv(localSeconds, SecondsPerDay));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%lld", c.Day, c.Month, static_cast<long long>(c.Year));
    return buf;
}

char DetectSeparator(std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Compared as unsigned, so bytes from 0x80 up do not count as separators where char is
        // signed. A space or a minus does count.
        if (c < '0' || c == ':') return ch;
    }
    return '\0';
}

std::int64_t ParseTime(std::string_view text, char separator) {
    if (text.empty()) return 0;
    if (separator == ' ') separator = DetectSeparator(text);
    const std::size_t first = separator == '\0' ? std::string_view::npos : text.find(separator);
    // With no separator the whole text is one number: "90" is 90 seconds, while "1:30" is 5400.
    if (first == std::string_view::npos) return LeadingInt(text); // plain seconds
    if (first == 0) return 0;
    const std::int64_t hours = LeadingInt(text.substr(0, first));
    const std::size_t second = text.find(separator, first + 1);
    const std::int64_t minutes = LeadingInt(text.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
    const std::int64_t seconds = second == std::string_view::npos ? 0 : LeadingInt(text.substr(second + 1));
    return hours * 3600 + minutes * 60 + seconds;
}

std::int64_t ParseDate(std::string_view text, char separator) {
    if (separator == ' ') separator = DetectSeparator(text);
    // A text without any separator, or an explicit '\0', cannot be a date and gives 0.
    if (separator == '\0') return 0;
    if (separator == ':') return ParseTime(text, ':');
    const DateFields f = ReadDateFields(text, separator);
    return f.Ok ? LocalDayStart(f.Day, f.Month, f.Year) : 0;
}

std::int64_t ParseDateTime(std::string_view text, char separator) {
    if (separator == ' ') separator = DetectSeparator(text);
    if (separator == '\0') return 0;
    if (separator == ':') return ParseTime(text, ':');
    const DateFields f = ReadDateFields(text, separator);
    if (!f.Ok) return 0;
    // The clock follows the 4-digit year and one separating character:
    // hour, minute, second, each ended by any non-digit.
    std::int64_t clock[3] = {0, 0, 0};
    // In "05.03.2024 10:15" the year begins at index 6, so the clock begins at 11.
    std::size_t pos = f.AfterSecondSeparator + 5;
    for (std::int64_t& field : clock) {
        if (pos >= text.size()) break;
        // A clock field is digits only: a sign would move the moment out of its day.
        if (text[pos] >= '0' && text[pos] <= '9') field = LeadingInt(text.substr(pos, 2));
        // Skips the digits beyond the two that were read, so "123" counts as 12 and the next field
        // still starts behind its separator.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        // This may move pos past the end of the text; the test at the top of the loop catches that
        // before text[pos] is read.
        ++pos; // the separator after the field
    }
    return ComposeLocalSeconds(f.Day, f.Month, f.Year, clock[0], clock[1], clock[2]);
}

std::string FormatIsoDate(std::int64_t localSeconds) {
    const Civil c = CivilFromDays(FloorDiv(localSeconds, SecondsPerDay));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(c.Year), c.Month, c.Day);
    return buf;
}
