// The number readers of every program: whole numbers, decimal numbers with '.'
// or ',' and hexadecimal digits, none depending on the process locale.
//
// Two forms of each:
// - strict (Parse...): the whole text is the number, ASCII white space around it
//   allowed; one optional sign, digits, no exponent, no "inf" or "nan"; a number
//   beyond the target's range is refused. Nothing for any other text.
// - leading (ReadLeading...): white space, then the longest number at the front,
//   as C's conversions read it; the rest of the text is left. Values beyond the
//   range saturate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Which characters mark the decimals.
enum class DecimalMark {
    Dot,        // '.' only; a ',' is no part of the number
    DotOrComma, // '.' or ',' (at most one of them in a strict number)
    // ',' after the first character makes every '.' a thousands separator (dropped,
    // unless the text begins with '.') and the ',' the mark: "1.234,5" is 1234.5.
    // Otherwise as Dot.
    CommaThousands,
};

bool IsAsciiSpace(char c); // ' ', '\t', '\n', '\v', '\f', '\r'

// Strict whole numbers: "[+|-]digits", leading zeros allowed.
std::optional<std::int64_t> ParseInteger(std::string_view text);
// As ParseInteger, within the int range.
std::optional<int> ParseInt(std::string_view text);

// Strict decimal numbers: "[+|-]digits[mark[digits]]" or "[+|-]mark digits"; a
// number too large or too small (not 0, yet below the smallest double) is refused.
// CommaThousands drops the '.' before the ',' as described above. With exponent,
// "e" or "E", an optional sign and digits may follow ("1.5e3").
std::optional<double> ParseDecimal(std::string_view text, DecimalMark mark, bool exponent = false);

// Strict hexadecimal numbers: one or more digits 0-9, A-F, a-f, no prefix or
// sign, within 64 bits.
std::optional<std::uint64_t> ParseHex(std::string_view text);
// The value of one hexadecimal digit; upperOnly refuses 'a'-'f'. -1 for any other.
int HexDigitValue(char c, bool upperOnly = false);

struct LeadingInteger {
    bool read = false;      // a digit was read
    std::int64_t value = 0; // saturated at the int64 range
    bool exact = false;     // the value fitted
    std::size_t end = 0;    // where the number ends (0 when none was read)
};
// White space, optional sign, digits up to the first non-digit.
LeadingInteger ReadLeadingInteger(std::string_view text);

struct LeadingDecimal {
    bool read = false;
    double value = 0.0; // +-HUGE_VAL beyond the range, 0 below it
    std::size_t end = 0; // with CommaThousands: in the text after the thousands rule
};
// White space, optional sign, digits with one mark and decimals, an exponent
// ("e-3"); no "inf", "nan" or hexadecimal form. With DotOrComma a ',' reads as '.'.
LeadingDecimal ReadLeadingDecimal(std::string_view text, DecimalMark mark);

// The lenient radix digit rule (engine file code lines, device addresses): '0'-'9'
// count their digit value, any later character its code minus 55 ('A' = 10, 'a'
// = 42: nothing is checked). A character below '0' counts its code minus 55 as
// well (wrapping), or 0 with belowDigitsZero.
std::uint64_t RadixDigitValue(char32_t c, bool belowDigitsZero = false);
// The digits of text summed by position in base with that rule (not below '0');
// the arithmetic wraps at 64 bits.
std::uint64_t RadixDigitsValue(std::string_view text, unsigned base);
