#include "common/qt/QtNumbers.h"

#include "common/qt/QtCp1252.h"

std::optional<std::int64_t> ParseIntegerText(const QString& text) {
    return ParseInteger(toCp1252(text.trimmed()));
}

std::optional<int> ParseIntText(const QString& text) {
    return ParseInt(toCp1252(text.trimmed()));
}

std::optional<double> ParseDecimalText(const QString& text, DecimalMark mark, bool exponent) {
    return ParseDecimal(toCp1252(text.trimmed()), mark, exponent);
}
