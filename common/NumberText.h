// Numbers to and from text, independent of the process locale.
//
// Reading accepts '.' or ',' as decimal separator (CStrToDouble: "1.234,5" is
// 1234.5); writing uses '.' unless a caller replaces it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Leading white space, optional sign, digits up to the first non-digit; 0 when
// there are none. Values beyond the int range saturate.
int CStrToInt(std::string_view text);

// As CStrToInt, but nothing when no digits are read.
std::optional<int> CStrLeadingInt(std::string_view text);

// Strict reading: ok is true only when the whole text (white space around it
// allowed) is an optional sign and digits within the int range; the result is
// then the number, otherwise 0.
int CStrToIntOk(std::string_view text, bool& ok);

// Decimal number with '.' or ',' as separator: when a ',' stands after the first
// character, every '.' is dropped (thousands separators, unless the text begins
// with '.') and ',' becomes '.'. The number is read up to the first character
// that does not fit. ok is false (result 0.0) for texts of 31 characters or more
// and when no number is read.
double CStrToDouble(std::string_view text, bool& ok);

std::string IntToCStr(int value); // "%i"
// Zero-padded to width (capped at 9); width 0 or below gives "%i".
std::string IntToCStrPad(int value, int width);

// Fixed notation with decimals 0..9 (more are taken as 9); a negative count
// writes six decimals and cuts trailing zeros, keeping the point: 3.0 -> "3.".
std::string DoubleToCStr(double value, int decimals);

// Seeds the calling thread's generator with the current time in seconds.
void RandomSeed();
// lo + r mod (hi - lo + 1), r a raw value 0..32767; lo when hi < lo.
int RandomBetween(int lo, int hi);

std::string IntToStringFmt(int value);
std::string IntToString(int value);
// Leading white space, optional sign, digits; 0 when nothing reads; saturates.
int StringToInt(std::string_view text);
// Every ',' read as '.', then the leading number; 0.0 when nothing reads.
double StringToDouble(std::string_view text);
std::string DoubleToString(double value, int decimals); // as DoubleToCStr
// printf-style "%<format>f" with a format such as "5.2", "-8.3" or "06.1" (flags
// '-', '+', ' ', '0', a width and a precision); an unreadable format gives "%f".
std::string FormatDoubleStr(double value, std::string_view format);
