// Values of a device description (JSON read by key path, without a tree) and of
// device data fields: texts without their quotes, whole and decimal numbers.
#pragma once

#include <QString>

#include <optional>

namespace quintor {

namespace devtypes {

// The raw value at path ("hdwmodule;sysid"): strings keep their quotes.
QString RawValue(const QString& json, const QString& path);
// The value with one double quote removed at each end.
QString TextValue(const QString& json, const QString& path);
// A whole number written without quotes; nothing otherwise.
std::optional<int> WholeNumber(const QString& raw);
// The whole number at path, 0 when it is none.
int IntValue(const QString& json, const QString& path);
// A decimal number ('.' or ',' as separator, never the locale); nothing otherwise.
std::optional<double> DecimalNumber(const QString& raw);
// "0." + decimals zeros for 1 to 8 decimals, "0." for more, "0" for none.
QString ZeroStartValue(int decimals);

} // namespace devtypes

} // namespace quintor
