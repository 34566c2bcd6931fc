#include "common/NumberText.h"

#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t SkipSpace(std::string_view text, size_t i) {
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i;
}

// Reads [sign] digits from i on. Returns false when no digit follows; the value
// saturates at the int range and `exact` tells whether it fitted.
bool ReadInt(std::string_view text, size_t& i, int& value, bool& exact) {
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !IsDigit(text[i])) return false;
    int64_t v = 0;
    exact = true;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        if (v <= int64_t(INT_MAX) + 1) v = v * 10 + (text[i] - '0');
    }
    if (negative) v = -v;
    if (v > INT_MAX) {
        v = INT_MAX;
        exact = false;
    } else if (v < INT_MIN) {
        v = INT_MIN;
        exact = false;
    }
    value = static_cast<int>(v);
    return true;
}

// Reads the leading decimal number of text (after white space): sign, digits,
// '.', digits and an exponent, as the C library would without a locale.
bool ReadDouble(std::string_view text, double& value) {
    size_t i = SkipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t begin = i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) return false;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data() + begin, text.data() + i, v);
    (void)ptr;
    if (ec == std::errc::result_out_of_range)
        v = negativeExponent ? 0.0 : HUGE_VAL;
    else if (ec != std::errc())
        return false;
    value = negative ? -v : v;
    return true;
}

std::string FixedText(double value, int decimals) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) // beyond any double's fixed form; cannot happen
        return {};
    return std::string(buf, res.ptr);
}

std::mt19937& Generator() {
    thread_local std::mt19937 gen(1);
    return gen;
}

} // namespace

int CStrToInt(std::string_view text) {
    size_t i = SkipSpace(text, 0);
    int value = 0;
    bool exact = false;
    return ReadInt(text, i, value, exact) ? value : 0;
}

std::optional<int> CStrLeadingInt(std::string_view text) {
    size_t i = SkipSpace(text, 0);
    int value = 0;
    bool exact = false;
    if (!ReadInt(text, i, value, exact)) return std::nullopt;
    return value;
}

int CStrToIntOk(std::string_view text, bool& ok) {
    size_t i = SkipSpace(text, 0);
    int value = 0;
    bool exact = false;
    ok = ReadInt(text, i, value, exact) && exact && SkipSpace(text, i) == text.size();
    return ok ? value : 0;
}

double CStrToDouble(std::string_view text, bool& ok) {
    ok = false;
    if (text.size() >= 31) return 0.0;
    std::string work(text);
    const auto comma = work.find(',');
    if (comma != std::string::npos && comma > 0) {
        if (work.front() != '.') std::erase(work, '.');
        for (char& c : work)
            if (c == ',') c = '.';
    }
    double value = 0.0;
    ok = ReadDouble(work, value);
    return ok ? value : 0.0;
}

std::string IntToCStr(int value) {
    return std::to_string(value);
}

std::string IntToCStrPad(int value, int width) {
    std::string digits = std::to_string(value);
    if (width > 9) width = 9;
    if (width <= 0 || static_cast<int>(digits.size()) >= width) return digits;
    const size_t signLen = value < 0 ? 1 : 0;
    digits.insert(signLen, static_cast<size_t>(width) - digits.size(), '0');
    return digits;
}

std::string DoubleToCStr(double value, int decimals) {
    if (decimals > 9) decimals = 9;
    if (decimals >= 0) return FixedText(value, decimals);
    std::string text = FixedText(value, 6);
    if (text.find('.') != std::string::npos)
        while (!text.empty() && text.back() == '0')
            text.pop_back();
    return text;
}

void RandomSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    Generator().seed(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
}

int RandomBetween(int lo, int hi) {
    const int64_t span = int64_t(hi) - lo + 1;
    if (span <= 0) return lo;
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
    std::string work(text);
    for (char& c : work)
        if (c == ',') c = '.';
    double value = 0.0;
    return ReadDouble(work, value) ? value : 0.0;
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
    std::string body = FixedText(std::fabs(value), precision);
    std::string sign;
    if (std::signbit(value) && !std::isnan(value))
        sign = "-";
    else if (plus)
        sign = "+";
    else if (space)
        sign = " ";
    const int len = static_cast<int>(sign.size() + body.size());
    if (len >= width) return sign + body;
    const auto pad = static_cast<size_t>(width - len);
    if (left) return sign + body + std::string(pad, ' ');
    if (zero && std::isfinite(value)) return sign + std::string(pad, '0') + body;
    return std::string(pad, ' ') + sign + body;
}
