#pragma once
// Locale-independent number reading and writing for the wire formats.

#include <cstddef>
#include <string>
#include <string_view>

namespace XmlRpc {
struct XmlRpcDateTime;
}

namespace XmlRpc::XmlRpcNumbers {

// A decimal integer read the usual way: leading white space, an optional sign, then
// digits up to the first non-digit. Saturates to the int limits; false when no digit.
bool readInt(std::string_view text, std::size_t& pos, int& value);

// At most width characters (sign included) after leading white space, as a scanf
// "%<width>d" conversion does.
bool readIntWidth(std::string_view text, std::size_t& pos, int width, int& value);

// A floating-point number read the usual way (leading white space, sign, digits,
// decimal point, exponent, also inf/nan); false when nothing is read.
bool readDouble(std::string_view text, std::size_t& pos, double& value);

// A date-time as "yyyymmddThh:mm:ss" (scanf "%4d%2d%2dT%2d:%2d:%2d"); false
// when a part is missing.
bool readDateTime(std::string_view text, XmlRpcDateTime& t);

// The number's leading decimal digits, saturated to the int limits; 0 without digits.
int leadingDigits(std::string_view text);

void appendInt(std::string& out, long long value);
// printf "%<width>d" (blank fill) or "%0<width>d" (zero fill).
void appendPadded(std::string& out, int value, int width, bool zeroFill);
// printf "%f": six decimals, no exponent, the whole number.
void appendFixed6(std::string& out, double value);

} // namespace XmlRpc::XmlRpcNumbers
