// The value ranges of an analog channel's object: each range is a block of the
// object's macro whose header line ("-" 28 25 "SA;VW:<from>;BW:<to>") names its
// lower and upper bound. The editor lists them by lower bound and checks the
// bounds before the macro editor opens on a range.
#pragma once

#include "config/model/ModelObjects.h"
#include "config/model/StringList.h"

#include <QList>
#include <QString>

#include <optional>
#include <ostream>

namespace quintor {

namespace analogrules {

struct RangeRow {
    QString from;
    QString to;
    bool operator==(const RangeRow&) const = default;
};
// For test messages.
inline void PrintTo(const RangeRow& row, std::ostream* out) {
    *out << '[' << row.from.toStdString() << " .. " << row.to.toStdString() << ']';
}

// The unit shown for a channel's ValueType ("TEMPERATURE" "°C" ...); empty for any other.
QString UnitOfValueType(const QString& valueType);
// The unit a channel's values are in: by its value type, else its object's unit,
// else, for a number, the unit the device data gave as its value name.
QString ChannelUnit(const TDevice& channel);
// "Werte in " above the table when a unit is shown, else empty.
QString ValueLabel(const QString& unit);

// A bound as typed or stored: optional sign, digits with at most one decimal
// comma, optional exponent, blanks around it. nullopt for anything else.
std::optional<double> BoundValue(const QString& text);
// The column (1 lower, 2 upper) whose bound is not a number; 0 when both are.
int BadBoundColumn(const RangeRow& row);
// "Ungültiges Zahlenformat in Spalte <column>".
QString BadBoundText(int column);

// True for a range block's header line: its third character is chr(25) and "SA" follows.
bool IsRangeHeader(const QString& line);
// One row per range header of the macro lines, in their order.
QList<RangeRow> RangesOfMacro(const TextList& anwList);
// Orders the rows by lower bound; a row whose lower bound is no number keeps its
// place (the empty last row among them). Bounds that move are cut to 8 characters.
void SortRanges(QList<RangeRow>& rows);

} // namespace analogrules

} // namespace quintor
