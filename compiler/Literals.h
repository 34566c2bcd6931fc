#pragma once
// Reading the literals of the macro language: times, dates, date-times, decimal numbers, day
// choices and list states. Nothing here depends on the process locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace compiler {

// "hh:mm" or "hh:mm:ss" -> seconds (hours up to 9999, minutes and seconds below 60).
std::optional<int64_t> parseTime(std::string_view text);
// "dd.mm.yyyy" or "dd.mm.yy" (20yy) -> days since 1970-01-01.
std::optional<int64_t> parseDate(std::string_view text);
// "dd.mm.yyyy hh:mm:ss" -> seconds since 1970-01-01 00:00 local time (TZ rules of the host).
std::optional<int64_t> parseDateTime(std::string_view text);

struct NumberText {
    bool decimal = false;
    int64_t integer = 0;   // when not decimal
    std::string canonical; // '.' as mark, e.g. "21.5"
    int decimals = 0;
};
// An optional '-', digits and at most one '.' or ',' with digits after it; the whole text.
std::optional<NumberText> parseNumber(std::string_view text);

// The day mask text (Sunday first) of a day choice: "Montag-Freitag" -> "0111110",
// "Täglich", "Samstag/Sonntag"; nothing for a single day or anything else.
std::optional<std::string> dayMaskText(std::string_view text);
// Index of a weekday name (Sunday 0), any case.
std::optional<int> weekdayIndex(std::string_view text);

// Index of the state of that name: any case, '_' the same as a blank.
std::optional<int> stateIndex(const std::vector<std::string>& states, std::string_view name);

} // namespace compiler
