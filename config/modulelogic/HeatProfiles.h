// The switching profiles of temperature control by on/off actuators: seven
// profiles, each an OFF and an ON offset from the set temperature, kept in one
// text as "off/on;" seven times ("/;" for an empty profile).
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>

namespace quintor {

namespace heatprofiles {

inline constexpr int kProfileCount = 7;
// The choice list's entry for "no value".
inline const QString kNoValue = QStringLiteral(" ");

struct Profile {
    QString off; // "AUS"
    QString on;  // "EIN"
};
using Table = std::array<Profile, kProfileCount>;

// The offsets to choose from: kNoValue, then -3.0 ... +3.0 in steps of 0.1 with
// one decimal and the given separator; positive values carry a '+'.
QStringList OffsetChoices(QChar decimalSeparator);

// The profiles of the text; missing or lone "/" fields give empty values.
Table Parse(const QString& heatProfs);

// The text of the table, always seven entries; a value of kNoValue counts as empty.
QString Format(const Table& table);

} // namespace heatprofiles

} // namespace quintor
