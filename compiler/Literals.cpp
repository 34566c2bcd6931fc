/*
 * Turns literal texts into numbers, canonical texts or indexes, and gives nullopt for a text that
 * does not fit as a whole. The time and date readers cut the text with split() and check each part
 * with digits(); parseDateTime() joins their results and then applies the host's time zone. Day,
 * weekday and state names are compared after upper-casing.
 */
#include "compiler/Literals.h"

#include "common/Cp1252.h"
#include "common/TextUtils.h"

#include <ctime>

namespace compiler {

namespace {

// Digits only, 1..maxDigits of them.
std::optional<int64_t> digits(std::string_view text, size_t maxDigits) {
    // The length limit also keeps n from overflowing: callers allow at most 15 digits. Signs and
    // blanks fail the digit test below.
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one step past the end to push the last part as well. "7:" gives "7" and an empty part,
    // and an empty text gives one empty part; digits() refuses both empty parts.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == sep) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// Days from 1970-01-01 to the civil date.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Counts years from March, so that a leap day falls at the end of its year. For 1970-01-01: y
    // 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool validDate(int64_t y, int64_t m, int64_t d) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kDays below.
    if (m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::string normalState(std::string_view s) {
    std::string out = Cp1252Upper(s);
    for (char& c : out)
        if (c == '_') c = ' ';
    // Trimming comes after the replacement, so a '_' at either end is treated like a blank there.
    return StrTrim(out);
}

} // namespace

std::optional<int64_t> parseTime(std::string_view text) {
    const auto parts = split(text, ':');
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    auto h = digits(parts[0], 4);
    auto m = digits(parts[1], 2);
    auto s = parts.size() == 3 ? digits(parts[2], 2) : std::optional<int64_t>(0);
    if (!h || !m || !s || *m > 59 || *s > 59) return std::nullopt;
    // "7:30" gives 7 * 3600 + 30 * 60 = 27000. Hours may exceed 23, since the result can also be a
    // duration.
    return *h * 3600 + *m * 60 + *s;
}

std::optional<int64_t> parseDate(std::string_view text) {
    const auto parts = split(text, '.');
    if (parts.size() != 3) return std::nullopt;
    auto d = digits(parts[0], 2);
    auto m = digits(parts[1], 2);
    auto y = digits(parts[2], 4);
    // digits() accepts one to four digits, so a year of one or three digits has to be refused by
    // its length.
    if (!d || !m || !y || (parts[2].size() != 2 && parts[2].size() != 4)) return std::nullopt;
    int64_t year = parts[2].size() == 2 ? 2000 + *y : *y;
    if (!validDate(year, *m, *d)) return std::nullopt;
    return daysFromCivil(year, *m, *d);
}

std::optional<int64_t> parseDateTime(std::string_view text) {
    const size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    auto days = parseDate(text.substr(0, blank));
    auto secs = parseTime(StrTrim(text.substr(blank + 1)));
    // parseTime() accepts hours beyond a day; a time of day has to stay below 24:00:00.
    if (!days || !secs || *secs >= 86400) return std::nullopt;
    // Local time: the host's rules for that day.
    std::tm tm{};
    // The seconds are treated as UTC only to let gmtime_r split them into calendar fields; mktime
    // then reads the same fields as local time.
    const int64_t utc = *days * 86400 + *secs;
    const auto t = static_cast<time_t>(utc);
    if (!gmtime_r(&t, &tm)) return std::nullopt;
    // -1 leaves it to mktime to find out whether summer time applies on that day.
    tm.tm_isdst = -1;
    const time_t local = mktime(&tm);
    if (local == time_t(-1)) return std::nullopt;
    return static_cast<int64_t>(local);
}

std::optional<NumberText> parseNumber(std::string_view text) {
    NumberText n;
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    size_t mark = text.find_first_of(".,");
    std::string_view whole = text.substr(0, mark);
    // Only the first mark splits the text. A second one, as in "1.2.3", stays in frac and fails
    // the digit test.
    std::string_view frac = mark == std::string_view::npos ? std::string_view() : text.substr(mark + 1);
    if (whole.empty() || whole.size() > 15) return std::nullopt;
    for (char c : whole)
        if (c < '0' || c > '9') return std::nullopt;
    if (mark != std::string_view::npos) {
        if (frac.empty() || frac.size() > 9) return std::nullopt;
        for (char c : frac)
            if (c < '0' || c > '9') return std::nullopt;
        n.decimal = true;
        // Equal values share one constant: trailing zeros of the fraction say nothing.
        while (frac.size() > 1 && frac.back() == '0')
            frac.remove_suffix(1);
        n.decimals = int(frac.size());
        // Leading zeros go too, but one digit stays: "-021,50" becomes "-21.5" with one decimal,
        // and "00.5" becomes "0.5".
        size_t lead = 0;
        while (lead + 1 < whole.size() && whole[lead] == '0')
            ++lead;
        n.canonical = (negative ? "-" : "") + std::string(whole.substr(lead)) + "." + std::string(frac);
        return n;
    }
    // whole has passed the same length and digit tests, so digits() has a value here.
    n.integer = *digits(whole, 15) * (negative ? -1 : 1);
    n.canonical = std::to_string(n.integer);
    return n;
}

std::optional<std::string> dayMaskText(std::string_view text) {
    const std::string u = Cp1252Upper(StrTrim(text));
    if (u == "T\xC4GLICH") return std::string("1111111");
    if (u == "MONTAG-FREITAG") return std::string("0111110");
    if (u == "SAMSTAG/SONNTAG") return std::string("1000001");
    return std::nullopt;
}

std::optional<int> weekdayIndex(std::string_view text) {
    const std::string u = Cp1252Upper(StrTrim(text));
    for (int d = 0; d < 7; ++d)
        if (Cp1252Upper(kWeekdayNames[size_t(d)]) == u) return d;
    return std::nullopt;
}

// Both sides are normalised the same way. If two states have equal names after that, the first one
// wins.
std::optional<int> stateIndex(const std::vector<std::string>& states, std::string_view name) {
    const std::string want = normalState(name);
    for (size_t i = 0; i < states.size(); ++i)
        if (normalState(states[i]) == want) return int(i);
    return std::nullopt;
}

} // namespace compiler
