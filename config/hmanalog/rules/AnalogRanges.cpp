/*
 * Reads value ranges out of macro lines, orders them and checks their bounds, and works out a
 * channel's unit. Bounds stay text throughout; BoundValue turns them into numbers for checking and
 * comparing, so what counts as a number for the error message also decides which rows SortRanges
 * moves.
 */
#include "config/hmanalog/rules/AnalogRanges.h"

#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/model/StringList.h"

#include <QRegularExpression>

namespace quintor {

using namespace Qt::StringLiterals;

namespace analogrules {

QString UnitOfValueType(const QString& valueType) {
    static const struct {
        const char* type;
        const char* unit;
    } units[] = {{"TEMPERATURE", "°C"},  {"HUMIDITY", "%"},        {"RAIN_COUNTER", "l/m2"},
                 {"WIND_SPEED", "km/h"}, {"SUNSHINEDURATION", "Stunden"}, {"VOLTAGE", "V"}};
    for (const auto& u : units)
        if (valueType == QLatin1StringView(u.type)) return QString::fromUtf8(u.unit);
    return {};
}

QString ChannelUnit(const TDevice& channel) {
    if (QString unit = UnitOfValueType(channel.ValueType); !unit.isEmpty()) return unit;
    const TPSObj* obj = channel.ObjP.get();
    if (!obj) return {};
    if (!obj->VUnit.isEmpty()) return obj->VUnit;
    // A number's value name from the device data's "unit@type" is its unit ("°C",
    // "%", "Lux"); an upper-case one names the datapoint ("BRIGHTNESS").
    const bool number = obj->ObjArt == u'N' || obj->ObjArt == u'F';
    const QString& name = channel.ValueName;
    // The signs are looked for separately since upper-casing leaves "%" and "°C" as they are;
    // "Lux" passes by its small letters, "BRIGHTNESS" by none of the tests.
    const bool unitLike = name != name.toUpper() || name.contains(u'%') || name.contains(u'\u00B0');
    return number && unitLike ? name : QString();
}

QString ValueLabel(const QString& unit) {
    return unit.isEmpty() ? QString() : u"Werte in "_s;
}

std::optional<double> BoundValue(const QString& text) {
    static const QRegularExpression number(u"^\\s*[+-]?(\\d+(,\\d*)?|,\\d+)([eE][+-]?\\d+)?\\s*$"_s);
    // Decides before the parser, whose mark setting also admits a point: 1.5 ends here, while
    // "+2," passes and gives 2.
    if (!number.match(text).hasMatch()) return std::nullopt;
    return ParseDecimalText(text, DecimalMark::DotOrComma, true);
}

int BadBoundColumn(const RangeRow& row) {
    if (!BoundValue(row.from)) return 1;
    if (!BoundValue(row.to)) return 2;
    return 0;
}

QString BadBoundText(int column) {
    return u"Ungültiges Zahlenformat in Spalte"_s + u' ' + QString::number(column);
}

bool IsRangeHeader(const QString& line) {
    // The length test comes first, as at(4) needs five characters.
    return line.size() >= 5 && line.at(2) == QChar(25) && line.at(3) == u'S' && line.at(4) == u'A';
}

QList<RangeRow> RangesOfMacro(const TextList& anwList) {
    QList<RangeRow> rows;
    for (int i = 0; i < anwList.count(); ++i) {
        const QString& line = anwList.text(i);
        if (IsRangeHeader(line)) rows.append({GetKeyField(u"VW:"_s, line), GetKeyField(u"BW:"_s, line)});
    }
    return rows;
}

void SortRanges(QList<RangeRow>& rows) {
    const qsizetype count = rows.size();
    for (qsizetype pass = 0; pass <= count; ++pass)
        for (qsizetype r = 1; r < count; ++r) {
            const auto upper = BoundValue(rows[r - 1].from);
            const auto lower = BoundValue(rows[r].from);
            // A row without a number is neither moved nor passed, so rows sort only between such
            // rows: 9, x, 3, 1 becomes 9, x, 1, 3. Equal bounds keep their order.
            if (!upper || !lower || *lower >= *upper) continue;
            const RangeRow moved{rows[r - 1].from.left(8), rows[r - 1].to.left(8)};
            rows[r - 1] = rows[r];
            rows[r] = moved;
        }
}

} // namespace analogrules

} // namespace quintor
