// The common number readers (common/NumberParse.h) for texts held as QString. The
// text is trimmed of any Unicode blank here, at the Qt boundary; a character left
// that Windows-1252 lacks refuses the number.
#pragma once

#include "common/NumberParse.h"

#include <QString>

#include <cstdint>
#include <optional>

std::optional<std::int64_t> ParseIntegerText(const QString& text);
std::optional<int> ParseIntText(const QString& text);
// A whole number from 0 to 4294967295 (a mask, a port before its own range check).
std::optional<std::uint32_t> ParseUIntText(const QString& text);
// A network port: a whole number from 0 to 65535.
std::optional<std::uint16_t> ParsePortText(const QString& text);
// Hexadecimal digits, no prefix or sign (ParseHex).
std::optional<std::uint64_t> ParseHexText(const QString& text);
// Refuses "inf" and "nan"; with exponent, "1.5e3" is a number.
std::optional<double> ParseDecimalText(const QString& text, DecimalMark mark, bool exponent = false);
