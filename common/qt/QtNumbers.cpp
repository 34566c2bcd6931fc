/*
 * Trims each text, turns it into Windows-1252 bytes and passes them to the matching common reader.
 * The unsigned and port readers parse as 64-bit first and check the range afterwards, so 65536 is
 * refused as a port instead of wrapping to 0 in the cast.
 */
#include "common/qt/QtNumbers.h"

#include "common/qt/QtCp1252.h"

std::optional<std::int64_t> ParseIntegerText(const QString& text) {
    return ParseInteger(toCp1252(text.trimmed()));
}

std::optional<int> ParseIntText(const QString& text) {
    return ParseInt(toCp1252(text.trimmed()));
}

std::optional<std::uint32_t> ParseUIntText(const QString& text) {
    const auto n = ParseIntegerText(text);
    if (!n || *n < 0 || *n > 0xFFFFFFFFLL) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

std::optional<std::uint16_t> ParsePortText(const QString& text) {
    const auto n = ParseIntegerText(text);
    if (!n || *n < 0 || *n > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(*n);
}

std::optional<std::uint64_t> ParseHexText(const QString& text) {
    return ParseHex(toCp1252(text.trimmed()));
}

std::optional<double> ParseDecimalText(const QString& text, DecimalMark mark, bool exponent) {
    return ParseDecimal(toCp1252(text.trimmed()), mark, exponent);
}
