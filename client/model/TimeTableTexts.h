// The time-table texts exchanged with the engine (object time table 1110/1111,
// presence simulation 1120/1121, macro times 1130/1131) as grid rows and back, the
// value choices of their grids and the rule which objects offer a time table.
#pragma once

#include "client/model/ValueTexts.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace lumara {

// The time-table menu is offered for state and macro objects ('U', 'M'), device
// code 1200 and 10000 to 10199, never for hardware type 2.
bool TimeTableMenuOffered(const TPSObj& obj);

// 90001 "Sonnenaufgang", 90002 "Sonnenuntergang", else "HH:mm:ss" of the seconds.
QString TimeCellText(int seconds);
// The clock editor's text for a time cell: "SA" and "SU" for the sun times.
QString TimeCellEditText(const QString& cell);
// The time cell for a clock editor's shown text: "SA…" sunrise, "SU…" sunset, the
// empty mask empty, else the text.
QString TimeCellFromEdit(const QString& shown);

// Value codes whose values are temperatures with one decimal.
bool IsTemperatureValCode(int valCode);

// One grid row: its cells and, for presence and macro rows, the engine index of the
// row's object (-1 when the row is empty).
struct TimeTableRow {
    int ObjIndex = -1;
    QStringList Cells;
    // Presence and macro rows: the engine's '&' parts as read; a row the user left
    // (Untouched) is written back with them, exactly as it came.
    QStringList Parts;
    bool Untouched = false;
};

// Object time table (reply of 1110): the entries as rows of value, day, time and
// duration; engineIndex gets field 2. An empty field gives an empty row.
std::vector<TimeTableRow> ObjTimeTableRows(const QString& text, int valCode, int* engineIndex = nullptr);
// A value text of the three tables as the engine takes it back, the one rule of
// all of them: a state label of the object's catalogue ("<n>Z:<label>") its index
// n-1, whatever the object's kind (the engine names its list items so, and takes
// their index); "WAHR"/"FALSCH" 1/0; a number with '.' (a ',' read as '.'); an
// integer; anything else "0".
QString EntryValue(const TPSObj& obj, const QString& text);
// The value of an object time table's cell (EntryValue).
QString ObjTimeTableValue(const TPSObj& obj, const QString& cell);
// The argument of 1111: "O&<name>&<n>;" and "value&days&time&duration;" per row
// with a day and a time; "O&<name>&0" with none.
QString ObjTimeTableText(const TPSObj& obj, const std::vector<TimeTableRow>& rows, bool withDuration);
// The value choices of an object's time table.
QStringList ObjTimeTableValueChoices(const TPSObj& obj);

// Presence simulation (reply of 1120): rows of day, from, to, device, value,
// duration from, duration to; a row whose object the list lacks stays empty.
std::vector<TimeTableRow> PresenceRows(const QString& text, const PSObjList& objects);
// The argument of 1121; empty when no row has a day and a start.
QString PresenceText(const std::vector<TimeTableRow>& rows, const PSObjList& objects);
// The value choices of a presence row's object; empty when it has none.
QStringList PresenceValueChoices(const TPSObj& obj);

// Macro times (reply of 1130): rows of macro name, day and time.
std::vector<TimeTableRow> MacroTimeRows(const QString& text, const PSObjList& objects);
// The argument of 1131; empty when no row has a day and a time.
QString MacroTimesText(const std::vector<TimeTableRow>& rows);

} // namespace lumara
