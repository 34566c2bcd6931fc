#pragma once
// Small helpers of the mapping: numbers read without the locale, ';' fields, upper-case names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace projectcompiler {

// A whole number (blanks and tabs around it allowed); nothing for any other text.
std::optional<long long> parseInteger(std::string_view text);
// A number with '.' or ',' as decimal mark, no exponent (blanks and tabs around it
// allowed); nothing for any other text.
std::optional<double> parseNumber(std::string_view text);
// The text with ',' turned into '.'.
std::string withDot(std::string_view text);
// Digits after the decimal mark of a number text, at least 1.
int decimalsOf(std::string_view text);
// The ';'-separated fields (a trailing ';' gives no empty last field).
std::vector<std::string> splitFields(std::string_view text, char sep = ';');
std::string upperName(std::string_view text);
std::string trimmed(std::string_view text);
// An object description as the engine file can carry it: ';' -> ',', '&' -> '+'.
std::string engineDescription(std::string_view text);

} // namespace projectcompiler
