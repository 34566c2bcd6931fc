// The rules of the object editor's time table: whether an object offers it,
// its columns, the values a row may take and the rows kept on OK. A row of
// TimeTabList is "value;day;time;duration" (no closing ';'); a macro's value is
// a single blank.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace quintor {

namespace TimeTableTexts {
inline QString offForDuration() {
    return QStringLiteral("Ausschalten für eine bestimmte Dauer wird nicht unterstützt");
}
inline QString invalidTime() { return QStringLiteral("Ungültige Uhrzeit"); }
inline QString deleteAllWarning() {
    return QStringLiteral("Wenn Sie jetzt auf OK klicken werden alle Einträge gelöscht.\rist das richtig?");
}
} // namespace TimeTableTexts

// The ten day texts, "Täglich" first.
const QStringList& TimeTableDays();
// Headers of the four columns.
const QStringList& TimeTableHeaders();

// True when the object edits a time table: switches ('U'), macros ('M'),
// dimmers, colour controllers, thermostats and shutters always, any other
// object only when it already has rows; a sensor (HdwTyp 2) only with rows.
bool OffersTimeTable(const TPSObj& obj);
// 4 columns (with "Dauer") for a plain switch (ValCode 2), else 3.
int TimeTableColumns(const TPSObj& obj);
// The value choices of column 0 by the object's value code.
QStringList TimeTableValues(const TPSObj& obj);
// The whole levels of a number object's range ("0" to "100" for a dimmer): the
// choices of a number object that has no state names. Empty for other objects
// and for a range of more than kMaxLevels steps.
QStringList LevelValues(const TPSObj& obj);
inline constexpr int kMaxLevels = 1000;

// The rows kept on OK: rows with day and time; an empty value becomes " ".
QStringList CollectTimeTable(const std::vector<QStringList>& rows);
// TimeTabList := the rows, and SysVars gets the "Zeittabelle" entry once.
void StoreTimeTable(TPSObj& obj, const std::vector<QStringList>& rows);
// Appends "Zeittabelle&4&1&0&1&" to SysVars unless it names it already; an
// entry before it is closed with ';' first, so the two stay apart.
void AddTimeTableSysVar(TPSObj& obj);

} // namespace quintor
