// Numbers typed into the dialogs: '.' and ',' are both read as the decimal
// separator, and a text that is not a number is refused instead of read as 0.
#pragma once

#include <QString>

#include <optional>

namespace quintor {

// A decimal number (blanks around it, optional sign, digits with at most one
// '.' or ','); none otherwise.
std::optional<double> ParseDecimalEntry(const QString& text);
// A whole number (blanks around it, optional sign); none otherwise.
std::optional<int> ParseIntegerEntry(const QString& text);
// The number in the program's form (',' as separator, up to 6 decimals, no trailing zeros).
QString DecimalEntryText(double value);

} // namespace quintor
