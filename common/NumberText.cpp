/*
 * Converts numbers to text and back on top of the readers in NumberParse, and draws small random
 * integers. The int readers narrow a 64-bit result by saturating, except CStrToIntOk, which
 * refuses what does not fit. Decimal output passes through FixedText, so the mark is '.' in any
 * locale. RandomSeed and RandomBetween share one generator per thread, so seeding one thread
 * leaves the sequences of the others alone.
 */
#include "common/NumberText.h"

#include "common/NumberParse.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string FixedText(double value, int decimals) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) // beyond any double's fixed form; cannot happen
        return {};
    return std::string(buf, res.ptr);
}

std::mt19937& Generator() {
    // The fixed seed gives a thread that never calls RandomSeed the same sequence in each run.
    thread_local std::mt19937 gen(1);
    return gen;
}

} // namespace

namespace {

int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

} // namespace

int CStrToInt(std::string_view text) {
    // Up to nine plain digits at the front, the common case, fit an int as they stand.
    const std::size_t plain = std::min<std::size_t>(text.size(), 9);
    unsigned value = 0;
    std::size_t i = 0;
    for (; i < plain; ++i) {
        // Unsigned subtraction wraps for characters below '0', so the single test against 9
        // rejects both sides of the digit range.
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (digit > 9) break;
        value = value * 10 + digit;
    }
    // A leading space or sign (i is 0) or a tenth digit goes to the full reader: "12ab" answers 12
    // here, "1234567890" does not.
    if (i > 0 && (i == text.size() || static_cast<unsigned char>(text[i]) - unsigned{'0'} > 9))
        return static_cast<int>(value);
    const LeadingInteger n = ReadLeadingInteger(text);
    return n.read ? ClampToInt(n.value) : 0;
}

std::optional<int> CStrLeadingInt(std::string_view text) {
    const LeadingInteger n = ReadLeadingInteger(text);
    if (!n.read) return std::nullopt;
    return ClampToInt(n.value);
}

int CStrToIntOk(std::string_view text, bool& ok) {
    const auto n = ParseInt(text);
    ok = n.has_value();
    return n.value_or(0);
}

double CStrToDouble(std::string_view text, bool& ok) {
    ok = false;
    // The length counts white space and trailing text too, not just the number.
    if (text.size() >= 31) return 0.0;
    const LeadingDecimal n = ReadLeadingDecimal(text, DecimalMark::CommaThousands);
    ok = n.read;
    return n.value;
}

std::string IntToCStr(int value) {
    return std::to_string(value);
}

std::string IntToCStrPad(int value, int width) {
    std::string digits = std::to_string(value);
    if (width > 9) width = 9;
    if (width <= 0 || static_cast<int>(digits.size()) >= width) return digits;
    const size_t signLen = value < 0 ? 1 : 0;
    // The sign counts towards the width and stays in front: -42 at width 5 gives "-0042".
    digits.insert(signLen, static_cast<size_t>(width) - digits.size(), '0');
    return digits;
}

std::string DoubleToCStr(double value, int decimals) {
    if (decimals > 9) decimals = 9;
    if (decimals >= 0) return FixedText(value, decimals);
    std::string text = FixedText(value, 6);
    // Without a point ("inf", "nan") nothing is cut. With one, the loop stops there at the latest,
    // so 100.0 becomes "100." and keeps its whole digits.
    if (text.find('.') != std::string::npos)
        while (!text.empty() && text.back() == '0')
            text.pop_back();
    return text;
}

void RandomSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Seeding twice within the same second restarts the same sequence.
    Generator().seed(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
}

int RandomBetween(int lo, int hi) {
    // 64 bits, because the full int range holds 2^32 values.
    const int64_t span = int64_t(hi) - lo + 1;
    if (span <= 0) return lo;
    // With 15 bits kept, a result is at most 32767 above lo, however wide the range.
    const int64_t r = Generator()() & 0x7FFF;
    return static_cast<int>(lo + r % span);
}

std::string IntToStringFmt(int value) {
    return std::to_string(value);
}

std::string IntToString(int value) {
    return std::to_string(value);
}

int StringToInt(std::string_view text) {
    return CStrToInt(text);
}

double StringToDouble(std::string_view text) {
    // No thousands rule here: "1.234,5" stops at the ',' and gives 1.234.
    return ReadLeadingDecimal(text, DecimalMark::DotOrComma).value;
}

std::string DoubleToString(double value, int decimals) {
    return DoubleToCStr(value, decimals);
}

std::string FormatDoubleStr(double value, std::string_view format) {
    bool left = false, plus = false, space = false, zero = false;
    size_t i = 0;
    for (; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '-')
            left = true;
        else if (c == '+')
            plus = true;
        else if (c == ' ')
            space = true;
        else if (c == '0')
            zero = true;
        else
            break;
    }
    int width = 0;
    // The bound keeps width from overflowing; digits left over make the whole format unreadable
    // below.
    while (i < format.size() && IsDigit(format[i]) && width < 1000)
        width = width * 10 + (format[i++] - '0');
    int precision = 6;
    if (i < format.size() && format[i] == '.') {
        ++i;
        precision = 0;
        while (i < format.size() && IsDigit(format[i]) && precision < 100)
            precision = precision * 10 + (format[i++] - '0');
    }
    if (i != format.size()) { // not a width-and-precision text
        left = plus = space = zero = false;
        width = 0;
        precision = 6;
    }
    // The sign is kept apart from the magnitude so that zeros can go between them: 3.14159 with
    // "06.1" has body "3.1" and pad 3, giving "0003.1".
    std::string body = FixedText(std::fabs(value), precision);
    std::string sign;
    // signbit also sees negative zero, which a test for value < 0 would miss.
    if (std::signbit(value) && !std::isnan(value))
        sign = "-";
    else if (plus)
        sign = "+";
    else if (space)
        sign = " ";
    const int len = static_cast<int>(sign.size() + body.size());
    if (len >= width) return sign + body;
    const auto pad = static_cast<size_t>(width - len);
    // '-' wins over '0', and infinities and NaN are padded with spaces only.
    if (left) return sign + body + std::string(pad, ' ');
    if (zero && std::isfinite(value)) return sign + std::string(pad, '0') + body;
    return std::string(pad, ' ') + sign + body;
}
