#include "common/NumberParse.h"

#include <charconv>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

size_t SkipSpace(std::string_view text, size_t i) {
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i;
}

// The text without the white space around it.
std::string_view Trimmed(std::string_view text) {
    const size_t begin = SkipSpace(text, 0);
    size_t end = text.size();
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The CommaThousands rule: with a ',' after the first character, every '.' is
// dropped (unless the text begins with '.') and the ',' become '.'.
std::string ThousandsRead(std::string_view text) {
    std::string work(text);
    const auto comma = work.find(',');
    if (comma != std::string::npos && comma > 0) {
        if (work.front() != '.') std::erase(work, '.');
        for (char& c : work)
            if (c == ',') c = '.';
    }
    return work;
}

bool IsMark(char c, DecimalMark mark) {
    return c == '.' || (c == ',' && mark == DecimalMark::DotOrComma);
}

// Reads [sign] digits [mark digits] [exponent] from i on ('.' as the mark once
// the text is in that form). Returns the end, or npos when no digit is read.
size_t ScanDecimal(std::string_view text, size_t i, bool exponent, DecimalMark mark) {
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && IsMark(text[i], mark)) {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) return std::string_view::npos;
    if (exponent && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// Converts a scanned number ([sign] digits, one mark, exponent). A number beyond
// the double range is refused, unless saturate: then a huge one gives +-HUGE_VAL
// and a tiny one 0.
std::optional<double> ConvertScanned(std::string_view number, bool saturate) {
    std::string work(number);
    for (char& c : work)
        if (c == ',') c = '.';
    bool negative = false;
    size_t begin = 0;
    if (!work.empty() && (work[0] == '+' || work[0] == '-')) {
        negative = work[0] == '-';
        begin = 1;
    }
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(work.data() + begin, work.data() + work.size(), v);
    if (ec == std::errc::result_out_of_range) {
        if (!saturate) return std::nullopt;
        // A tiny number reads as 0, a huge one as HUGE_VAL: the decimal magnitude
        // of the first non-zero digit tells them apart.
        const size_t e = work.find_first_of("eE");
        const std::string_view mantissa = std::string_view(work).substr(begin, e == std::string::npos ? e : e - begin);
        // The exponent is held to +-2^40, far beyond any double yet far from the
        // long long limits, so adding the mantissa's digit count cannot overflow.
        constexpr long long expLimit = 1LL << 40;
        long long exp10 = 0;
        if (e != std::string::npos) {
            const size_t from = e + 1 + (work[e + 1] == '+' ? 1 : 0);
            const auto res = std::from_chars(work.data() + from, work.data() + work.size(), exp10);
            if (res.ec == std::errc::result_out_of_range) exp10 = work[e + 1] == '-' ? -expLimit : expLimit;
            exp10 = std::clamp(exp10, -expLimit, expLimit);
        }
        const size_t point = std::min(mantissa.find('.'), mantissa.size());
        const size_t first = mantissa.find_first_of("123456789");
        if (first == std::string_view::npos) {
            v = 0.0;
        } else {
            const long long magnitude =
                exp10 + (first < point ? (long long)(point - first) - 1 : -(long long)(first - point));
            v = magnitude < 0 ? 0.0 : HUGE_VAL;
        }
    } else if (ec != std::errc() || ptr != work.data() + work.size()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

} // namespace

bool IsAsciiSpace(char c) {
    return IsSpace(c);
}

std::optional<std::int64_t> ParseInteger(std::string_view text) {
    text = Trimmed(text);
    const LeadingInteger n = ReadLeadingInteger(text);
    if (!n.read || !n.exact || n.end != text.size()) return std::nullopt;
    return n.value;
}

std::optional<int> ParseInt(std::string_view text) {
    const auto n = ParseInteger(text);
    if (!n || *n < INT_MIN || *n > INT_MAX) return std::nullopt;
    return static_cast<int>(*n);
}

std::optional<double> ParseDecimal(std::string_view text, DecimalMark mark, bool exponent) {
    std::string work(Trimmed(text));
    if (mark == DecimalMark::CommaThousands) work = ThousandsRead(work);
    const size_t end = ScanDecimal(work, 0, exponent, mark);
    if (end != work.size()) return std::nullopt; // also npos: no digits
    return ConvertScanned(work, false);
}

std::optional<std::uint64_t> ParseHex(std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int d = HexDigitValue(c);
        if (d < 0 || value > (std::numeric_limits<std::uint64_t>::max() >> 4)) return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(d);
    }
    return value;
}

int HexDigitValue(char c, bool upperOnly) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (!upperOnly && c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

LeadingInteger ReadLeadingInteger(std::string_view text) {
    LeadingInteger n;
    size_t i = SkipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !IsDigit(text[i])) return n;
    // Magnitudes up to 2^63 fit unsigned; beyond, the digits only saturate.
    constexpr std::uint64_t limit = std::uint64_t(1) << 63;
    std::uint64_t v = 0;
    bool over = false;
    // Eighteen digits stay below 10^18 < limit: no check needed for them.
    const size_t unchecked = std::min(text.size(), i + 18);
    for (; i < unchecked && IsDigit(text[i]); ++i)
        v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const auto d = static_cast<std::uint64_t>(text[i] - '0');
        // v * 10 + d <= limit, without dividing
        if (!over && (v < limit / 10 || (v == limit / 10 && d <= limit % 10)))
            v = v * 10 + d;
        else
            over = true;
    }
    n.read = true;
    n.end = i;
    if (negative) {
        n.exact = !over;
        n.value = over ? INT64_MIN : (v == limit ? INT64_MIN : -static_cast<std::int64_t>(v));
    } else {
        n.exact = !over && v < limit;
        n.value = n.exact ? static_cast<std::int64_t>(v) : INT64_MAX;
    }
    return n;
}

LeadingDecimal ReadLeadingDecimal(std::string_view text, DecimalMark mark) {
    LeadingDecimal n;
    std::string work(text);
    if (mark == DecimalMark::CommaThousands) work = ThousandsRead(work);
    const size_t begin = SkipSpace(work, 0);
    const size_t end = ScanDecimal(work, begin, true, mark);
    if (end == std::string_view::npos) return n;
    const auto v = ConvertScanned(std::string_view(work).substr(begin, end - begin), true);
    if (!v) return n;
    n.read = true;
    n.value = *v;
    n.end = end;
    return n;
}

std::uint64_t RadixDigitValue(char32_t c, bool belowDigitsZero) {
    if (c >= U'0' && c <= U'9') return c - U'0';
    if (c < U'0' && belowDigitsZero) return 0;
    return static_cast<std::uint64_t>(c) - 55u;
}

std::uint64_t RadixDigitsValue(std::string_view text, unsigned base) {
    std::uint64_t value = 0;
    for (const char ch : text)
        value = value * base + RadixDigitValue(static_cast<unsigned char>(ch));
    return value;
}
