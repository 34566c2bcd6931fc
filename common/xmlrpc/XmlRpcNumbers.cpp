/*
 * Converts numbers to and from text without the process locale having a say. Integers are scanned
 * by hand and saturate, floating-point text goes through strtod_l with a "C" locale of its own,
 * and std::to_chars does the writing. The readers that take a position move it, and set their
 * value, only on success, so a caller can try another reading from the same place.
 */
#include "common/xmlrpc/XmlRpcNumbers.h"

#include "common/xmlrpc/XmlRpcValue.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace XmlRpc::XmlRpcNumbers {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads sign and digits from pos, at most maxChars characters; saturates.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t maxChars, int& value) {
    std::size_t i = pos;
    // Compares with what is left instead of adding first, so a huge maxChars cannot overflow. pos
    // must not lie behind the end of the text.
    const std::size_t end = maxChars < text.size() - i ? i + maxChars : text.size();
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long magnitude = 0;
    // A negative number may reach 2147483648, one more than a positive one, so -2147483648 is read
    // exactly.
    const long long limit =
        negative ? -static_cast<long long>(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    const std::size_t digitsStart = i;
    for (; i < end && isDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Clamped at each digit, magnitude stays far inside long long however many digits follow;
        // the rest are still consumed.
        if (magnitude > limit) magnitude = limit;
    }
    // A sign without a digit is no number, and pos stays in front of the sign.
    if (i == digitsStart) return false;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    pos = i;
    return true;
}

locale_t cLocale() {
    // Created once, even when several threads come here first together, and kept for the life of
    // the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

bool readInt(std::string_view text, std::size_t& pos, int& value) {
    std::size_t i = pos;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    if (!readDigits(text, i, text.size(), value)) return false;
    pos = i;
    return true;
}

bool readIntWidth(std::string_view text, std::size_t& pos, int width, int& value) {
    std::size_t i = pos;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    if (!readDigits(text, i, static_cast<std::size_t>(width), value)) return false;
    pos = i;
    return true;
}

bool readDouble(std::string_view text, std::size_t& pos, double& value) {
    std::size_t start = pos;
    while (start < text.size() && isSpace(text[start]))
        ++start;
    // Everything a number can be made of; strtod stops where the number ends.
    std::size_t end = start;
    while (end < text.size()) {
        const char c = text[end];
        if (isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' ||
            c == '.' || c == '(' || c == ')' || c == '_')
            ++end;
        else
            break;
    }
    if (end == start) return false;
    // strtod_l needs a terminated string, which a string_view does not promise.
    const std::string token(text.substr(start, end - start));
    char* stop = nullptr;
    const double parsed = strtod_l(token.c_str(), &stop, cLocale());
    if (stop == token.c_str()) return false;
    value = parsed;
    // For "12abc" the token is the whole text, strtod_l stops behind "12" and pos moves by 2.
    pos = start + static_cast<std::size_t>(stop - token.c_str());
    return true;
}

bool readDateTime(std::string_view text, XmlRpcDateTime& t) {
    std::size_t pos = 0;
    int year, month, day, hour, minute, second;
    auto literal = [&](char c) {
        if (pos >= text.size() || text[pos] != c) return false;
        ++pos;
        return true;
    };
    // "20240131T08:05:09" splits by width into 2024, 01 and 31, then by its literals. Values are
    // not range-checked here, and text behind the seconds is not looked at.
    if (!readIntWidth(text, pos, 4, year) || !readIntWidth(text, pos, 2, month) ||
        !readIntWidth(text, pos, 2, day) || !literal('T') || !readIntWidth(text, pos, 2, hour) ||
        !literal(':') || !readIntWidth(text, pos, 2, minute) || !literal(':') ||
        !readIntWidth(text, pos, 2, second))
        return false;
    t = XmlRpcDateTime{year, month, day, hour, minute, second};
    return true;
}

int leadingDigits(std::string_view text) {
    long long value = 0;
    for (char c : text) {
        if (!isDigit(c)) break;
        value = value * 10 + (c - '0');
        // Leaves before the next digit could bring value near the end of long long.
        if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

void appendInt(std::string& out, long long value) {
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

void appendPadded(std::string& out, int value, int width, bool zeroFill) {
    std::array<char, 16> digits;
    // Widened first, as the magnitude of the smallest int does not fit an int.
    const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude);
    const int length = static_cast<int>(result.ptr - digits.data()) + (value < 0 ? 1 : 0);
    // The sign counts towards the width: -5 in width 4 has length 2 and fill 2, giving two blanks
    // and "-5", or "-005" with zero fill, where the sign goes before the zeros.
    const int fill = width > length ? width - length : 0;
    if (!zeroFill) out.append(static_cast<std::size_t>(fill), ' ');
    if (value < 0) out += '-';
    if (zeroFill) out.append(static_cast<std::size_t>(fill), '0');
    out.append(digits.data(), result.ptr);
}

void appendFixed6(std::string& out, double value) {
    std::array<char, 400> buffer; // 309 integer digits, sign, point and six decimals at most
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    out.append(buffer.data(), result.ptr);
}

} // namespace XmlRpc::XmlRpcNumbers
