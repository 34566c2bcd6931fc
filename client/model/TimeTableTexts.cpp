/*
 * Converts the engine's time-table texts, fields split by ';' and parts by '&', into grid rows and
 * the edited rows back into command arguments. The readers take the entry count from field 1, cut
 * out each entry with Field and Part and fill the cells through the day and time helpers. The
 * writers skip rows without a day or a time, count the rest and put that count in front of the
 * entries, with values going back through EntryValue. The replies name objects by engine index but
 * the arguments by name, so presence and macro rows need the object list when they are read.
 */
#include "client/model/TimeTableTexts.h"

#include "client/model/ClientTextHelpers.h"
#include "common/DeviceCodes.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"

#include <QTime>

#include <optional>

#include <cmath>

namespace lumara {

namespace {

const QString kSunrise = QStringLiteral("Sonnenaufgang");
const QString kSunset = QStringLiteral("Sonnenuntergang");

int ToInt(const QString& text, int def = 0) {
    return ToIntDef(text, def);
}

QString Field(int n, const QString& text) {
    return GetDelimField(n, text, u';');
}

QString Part(int n, const QString& field) {
    return GetDelimField(n, field, u'&');
}

// A temperature of the engine ("21.50") as the grid shows it ("21,5").
QString TemperatureCell(QString value) {
    // The last character is dropped whatever it is, so the value must come with two decimals:
    // "21.50" becomes "21.5", and then the point becomes the program's separator. An empty value
    // stays empty.
    value.chop(1);
    const int dot = value.indexOf(u'.');
    if (dot >= 0) value[dot] = ProgFormatSettings().DecimalSeparator;
    return value;
}

// A time cell of a duration or an optional time: empty for a negative or no number.
QString OptionalTimeCell(const QString& part) {
    // The default -1 sends unreadable text down the same path as a negative number. 0 is a real
    // value here and gives a time cell.
    const int seconds = ToInt(part, -1);
    return seconds < 0 ? QString() : TimeCellText(seconds);
}

// The pointer is borrowed from the list and is valid only as long as the list keeps that object;
// null when the index is not found.
const TPSObj* ObjectAt(const PSObjList& objects, int engineIndex) {
    const int at = FindObjByIdx(objects, engineIndex);
    return at < 0 ? nullptr : objects[static_cast<std::size_t>(at)].get();
}

// A row may hold fewer cells than its grid has columns; a missing cell reads as empty, so the
// writers treat it like one left blank.
QString Cell(const TimeTableRow& row, int column) {
    return column < row.Cells.size() ? row.Cells.at(column) : QString();
}

// Bool values come as "WAHR"/"FALSCH" and go back as 1/0.
bool BoolCell(const QString& cell, QString& out) {
    // The match is exact, and out keeps its old content when the result is false.
    if (cell == QStringLiteral("WAHR")) out = QStringLiteral("1");
    else if (cell == QStringLiteral("FALSCH")) out = QStringLiteral("0");
    else return false;
    return true;
}

// The index of a state label in the object's catalogue ("<n>Z:<label>" is index n-1).
std::optional<int> StateIndex(const TPSObj& obj, const QString& label) {
    if (label.isEmpty()) return std::nullopt;
    // Keys must run from 1 without a gap, as the first missing one ends the search. With
    // "1Z:aus;2Z:an;" the label "an" is found at key 2 and gives index 1.
    for (int key = 1; key < 199; ++key) {
        const QString name = GetKeyField(QString::number(key) + QStringLiteral("Z:"), obj.TypInfo);
        if (name.isEmpty()) break;
        if (name == label) return key - 1;
    }
    return std::nullopt;
}

QStringList StateLabels(const TPSObj& obj, bool skipThird) {
    QStringList labels;
    for (int key = 1; key < 199; ++key) {
        const QString label = GetKeyField(QString::number(key) + QStringLiteral("Z:"), obj.TypInfo);
        if (label.isEmpty()) break;
        // The skip comes after the test for a missing label, so the labels behind the third are
        // still collected.
        if (skipThird && key == 3) continue;
        labels << label;
    }
    return labels;
}

QStringList Numbers(const TPSObj& obj) {
    // Codes 40 and 40000 take their upper bound from the object's maximum, rounded; the others
    // carry it in the code itself, so 40100 offers 0 to 100.
    const int m = (obj.ValCode == 40 || obj.ValCode == 40000) ? static_cast<int>(std::lround(obj.maxVal))
                                                                : obj.ValCode - 40000;
    QStringList numbers;
    // The cap keeps a huge maximum from filling the list: at most 1001 entries, 0 to 1000. A
    // negative bound gives an empty list.
    for (int i = 0; i <= m && i <= 1000; ++i)
        numbers << QString::number(i);
    return numbers;
}

bool IsNumberCode(int valCode) {
    return valCode == 40 || (valCode >= 40000 && valCode <= 41000);
}

} // namespace

bool TimeTableMenuOffered(const TPSObj& obj) {
    if (obj.HdwTyp == 2) return false;
    return obj.ObjKind == u'U' || obj.ObjKind == u'M' || obj.DevCode == DevCode::LevelDimmer ||
           DevCode::isClientTemperature(obj.DevCode);
}

QString TimeCellText(int seconds) {
    // The two sun codes lie above the 86400 seconds of a day, so no clock time collides with them.
    // They must be tested before the modulo below, which would turn 90001 into 01:00:01.
    if (seconds == 90001) return kSunrise;
    if (seconds == 90002) return kSunset;
    if (seconds < 0) return {};
    return QTime(0, 0).addSecs(seconds % 86400).toString(ProgFormatSettings().LongTimeFormat);
}

QString TimeCellEditText(const QString& cell) {
    if (cell == kSunrise) return QStringLiteral("SA");
    if (cell == kSunset) return QStringLiteral("SU");
    return cell;
}

QString TimeCellFromEdit(const QString& shown) {
    // A prefix is enough, so whatever the editor shows behind the two letters is ignored.
    if (shown.startsWith(QStringLiteral("SA"))) return kSunrise;
    if (shown.startsWith(QStringLiteral("SU"))) return kSunset;
    // The empty mask needs its own comparison because its colons survive trimming.
    if (shown == QStringLiteral("  :  :  ") || shown.trimmed().isEmpty()) return {};
    return shown;
}

bool IsTemperatureValCode(int valCode) {
    return valCode >= 10000 && valCode <= 10199;
}

std::vector<TimeTableRow> ObjTimeTableRows(const QString& text, int valCode, int* engineIndex) {
    // A negative or unreadable count becomes 0 and gives no rows; the loop also stops at 999,
    // whatever count the text claims.
    const int n = std::max(0, ToInt(Field(1, text)));
    if (engineIndex) *engineIndex = ToInt(Field(2, text), -1);
    std::vector<TimeTableRow> rows;
    for (int i = 1; i <= n && i <= 999; ++i) {
        // Fields 1 and 2 hold the count and the engine index, so entry 1 is in field 3.
        const QString field = Field(i + 2, text);
        TimeTableRow row;
        // Four cells are set up front and the row is added even when its field is empty, so row
        // positions keep matching entry positions.
        row.Cells = QStringList{QString(), QString(), QString(), QString()};
        if (!field.isEmpty()) {
            QString value = Part(4, field);
            if (IsTemperatureValCode(valCode)) value = TemperatureCell(value);
            row.Cells[0] = value.trimmed().isEmpty() ? QString() : value;
            row.Cells[1] = DayMaskToText(ToInt(Part(1, field)));
            row.Cells[2] = TimeCellText(ToInt(Part(2, field)));
            const QString duration = Part(3, field);
            // A duration of 0 means none and leaves the cell empty; OptionalTimeCell alone would
            // show it as midnight.
            row.Cells[3] = duration == QStringLiteral("0") ? QString() : OptionalTimeCell(duration);
        }
        rows.push_back(row);
    }
    return rows;
}

QString EntryValue(const TPSObj& obj, const QString& text) {
    const QString cell = text.trimmed();
    // Labels are tried first, so a state whose label looks like a number or like "WAHR" still
    // gives its index.
    if (const std::optional<int> state = StateIndex(obj, cell)) return QString::number(*state);
    QString out;
    if (BoolCell(cell, out)) return out;
    // A decimal goes back as text rather than through a number, which keeps its digits: "21,5"
    // becomes "21.5". Text that does not parse falls through to the integer reading below, which
    // ends at "0".
    if (cell.contains(u'.') || cell.contains(u',') || IsTemperatureValCode(obj.ValCode)) {
        QString value = cell;
        const int at = value.indexOf(u',');
        if (at >= 0) value[at] = u'.';
        if (ParseDecimalText(value, DecimalMark::Dot)) return value;
    }
    return QString::number(ToInt(cell, 0));
}

QString ObjTimeTableValue(const TPSObj& obj, const QString& cell) {
    return EntryValue(obj, cell);
}

QString ObjTimeTableText(const TPSObj& obj, const std::vector<TimeTableRow>& rows, bool withDuration) {
    QString entries;
    int count = 0;
    for (const TimeTableRow& row : rows) {
        if (Cell(row, 1).trimmed().isEmpty() || Cell(row, 2).trimmed().isEmpty()) continue;
        // Counted here rather than taken from rows.size(), since the count sent must equal the
        // entries that follow it.
        ++count;
        // Each entry has four parts in any case; without durations the last is a fixed 0. A value
        // 1 with day mask 3 at 25200 seconds gives "1&3&25200&0;".
        entries += ObjTimeTableValue(obj, Cell(row, 0)) + u'&' + QString::number(WeekdayMask(Cell(row, 1))) +
                   u'&' + QString::number(TimeTextToSeconds(Cell(row, 2))) + u'&' +
                   QString::number(withDuration ? TimeTextToSeconds(Cell(row, 3)) : 0) + u';';
    }
    if (count == 0) return QStringLiteral("O&") + obj.ObjNam + QStringLiteral("&0");
    return QStringLiteral("O&") + obj.ObjNam + u'&' + QString::number(count) + u';' + entries;
}

QStringList ObjTimeTableValueChoices(const TPSObj& obj) {
    if (IsNumberCode(obj.ValCode)) return Numbers(obj);
    if (DevCode::isClimate(obj.ValCode)) {
        QStringList temperatures;
        // Counts in half degrees, so 12 to 60 gives 49 choices from 6.0 to 30.0.
        for (int half = 12; half <= 60; ++half) {
            QString t = QString::number(half / 2.0, 'f', 1);
            // The choices use the same separator as the cells TemperatureCell fills; EntryValue
            // turns a comma back into a point.
            t.replace(u'.', ProgFormatSettings().DecimalSeparator);
            temperatures << t;
        }
        return temperatures;
    }
    // For code 5 the third label is left out, so a choice's position is not always its state
    // index. EntryValue looks the label up again and does not depend on the position.
    return StateLabels(obj, obj.ValCode == 5);
}

std::vector<TimeTableRow> PresenceRows(const QString& text, const PSObjList& objects) {
    const int n = ToInt(Field(1, text));
    std::vector<TimeTableRow> rows;
    for (int r = 1; r <= n && r <= 999; ++r) {
        // Only the count precedes the entries here, so entry 1 is in field 2.
        const QString field = Field(r + 1, text);
        TimeTableRow row;
        row.Cells = QStringList(7, QString());
        if (!field.isEmpty()) {
            // Index and raw parts are kept even when the object is not in the list; the cells then
            // stay empty, and PresenceText passes over the row.
            row.ObjIndex = ToInt(Part(1, field), -1);
            row.Parts = field.split(u'&');
            if (const TPSObj* obj = ObjectAt(objects, row.ObjIndex)) {
                // The reply's order is index, days, start, end, shortest, longest, value; the grid
                // shows the object and its value before the durations, hence the jumps in the part
                // numbers.
                row.Cells[0] = DayMaskToText(ToInt(Part(2, field)));
                row.Cells[1] = TimeCellText(ToInt(Part(3, field)));
                row.Cells[2] = OptionalTimeCell(Part(4, field));
                row.Cells[3] = obj->ObjNam;
                row.Cells[4] = Part(7, field).trimmed().isEmpty() ? QString() : Part(7, field);
                row.Cells[5] = TimeCellText(ToInt(Part(5, field)));
                row.Cells[6] = OptionalTimeCell(Part(6, field));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

QString PresenceText(const std::vector<TimeTableRow>& rows, const PSObjList& objects) {
    QString entries;
    int count = 0;
    for (const TimeTableRow& row : rows) {
        if (Cell(row, 0).trimmed().isEmpty() || Cell(row, 1).trimmed().isEmpty()) continue;
        const int at = FindObjByIdx(objects, row.ObjIndex);
        if (at < 0) continue; // a row without its object names nothing the engine knows
        // The object supplies both the name the argument needs and the catalogue EntryValue looks
        // the value up in.
        const TPSObj& obj = *objects[static_cast<std::size_t>(at)];
        const QString to = Cell(row, 2).trimmed();
        const QString longest = Cell(row, 6).trimmed();
        // Counted only after the object was found, so a skipped row does not make the count too
        // high.
        ++count;
        if (row.Untouched && row.Parts.size() >= 7) {
            // day mask, start, end, the object, the value, shortest and longest duration
            const QStringList& p = row.Parts;
            // The reply's order is not the argument's: the index p[0] gives way to the object's
            // name, and the value moves in front of the two durations. The value still comes from
            // the cell, through EntryValue.
            entries += p[1] + u'&' + p[2] + u'&' + p[3] + u'&' + obj.ObjNam + u'&' + EntryValue(obj, Cell(row, 4)) +
                       u'&' + p[4] + u'&' + p[5] + u';';
            continue;
        }
        // An empty end or longest duration is written as -1, which OptionalTimeCell reads back as
        // an empty cell; 0 would come back as midnight.
        entries += QString::number(WeekdayMask(Cell(row, 0)) & 0xFF) + u'&' +
                   QString::number(TimeTextToSeconds(Cell(row, 1))) + u'&' +
                   (to.isEmpty() ? QStringLiteral("-1") : QString::number(TimeTextToSeconds(to))) + u'&' +
                   obj.ObjNam + u'&' + EntryValue(obj, Cell(row, 4)) + u'&' +
                   QString::number(TimeTextToSeconds(Cell(row, 5))) + u'&' +
                   (longest.isEmpty() ? QStringLiteral("-1") : QString::number(TimeTextToSeconds(longest))) + u';';
    }
    if (count == 0) return {};
    return QString::number(count) + u';' + entries;
}

QStringList PresenceValueChoices(const TPSObj& obj) {
    if (IsNumberCode(obj.ValCode)) return Numbers(obj);
    // Unlike the object time table, no state is left out here, whatever the value code.
    return StateLabels(obj, false);
}

std::vector<TimeTableRow> MacroTimeRows(const QString& text, const PSObjList& objects) {
    const int n = ToInt(Field(1, text));
    std::vector<TimeTableRow> rows;
    for (int r = 1; r <= n && r <= 999; ++r) {
        const QString field = Field(r + 1, text);
        TimeTableRow row;
        row.Cells = QStringList(3, QString());
        if (!field.isEmpty()) {
            // As with presence rows, a macro that is not in the list leaves the cells empty, and
            // MacroTimesText then drops the row.
            row.ObjIndex = ToInt(Part(1, field), -1);
            row.Parts = field.split(u'&');
            if (const TPSObj* obj = ObjectAt(objects, row.ObjIndex)) {
                row.Cells[0] = obj->ObjNam;
                row.Cells[1] = DayMaskToText(ToInt(Part(2, field)));
                row.Cells[2] = TimeCellText(ToInt(Part(3, field)));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

QString MacroTimesText(const std::vector<TimeTableRow>& rows) {
    QString entries;
    int count = 0;
    for (const TimeTableRow& row : rows) {
        if (Cell(row, 1).trimmed().isEmpty() || Cell(row, 2).trimmed().isEmpty()) continue;
        ++count;
        // Parts 1 and 2 are the day mask and the time as they came; the index in part 0 is
        // replaced by the name from the cell.
        if (row.Untouched && row.Parts.size() >= 3) {
            entries += row.Parts[1] + u'&' + row.Parts[2] + u'&' + Cell(row, 0) + u';';
            continue;
        }
        entries += QString::number(WeekdayMask(Cell(row, 1))) + u'&' +
                   QString::number(TimeTextToSeconds(Cell(row, 2))) + u'&' + Cell(row, 0) + u';';
    }
    if (count == 0) return {};
    return QString::number(count) + u';' + entries;
}

} // namespace lumara
