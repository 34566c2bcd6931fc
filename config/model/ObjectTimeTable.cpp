/*
 * Supplies the choices of an object's time table and writes the edited rows back. TimeTableValues
 * picks the selectable values by value code and falls back on state names, then on LevelValues.
 * StoreTimeTable passes the rows through CollectTimeTable, replaces the object's list and
 * registers the table in SysVars.
 */
#include "config/model/ObjectTimeTable.h"

#include "common/DeviceCodes.h"
#include "config/model/ObjectEditing.h"
#include "config/model/ObjectTypeFacts.h"
#include "config/model/ProjectFileTexts.h"

#include <cmath>

namespace quintor {

using namespace Qt::StringLiterals;

const QStringList& TimeTableDays() {
    static const QStringList days = {u"Täglich"_s,    u"Montag"_s,  u"Dienstag"_s, u"Mittwoch"_s,
                                     u"Donnerstag"_s, u"Freitag"_s, u"Samstag"_s,  u"Sonntag"_s,
                                     u"Montag-Freitag"_s, u"Samstag/Sonntag"_s};
    return days;
}

const QStringList& TimeTableHeaders() {
    static const QStringList headers = {u"Wert"_s, u"Wochentag"_s, u"Uhrzeit"_s, u"Dauer"_s};
    return headers;
}

// A table that already has rows is offered whatever the object's kind, so existing entries stay
// reachable.
bool OffersTimeTable(const TPSObj& obj) {
    const bool empty = !obj.TimeTabList || obj.TimeTabList->isEmpty();
    if (!empty) return true;
    if (obj.HdwTyp == 2) return false;
    return obj.ObjArt == u'U' || obj.ObjArt == u'M' || ObjectTypeHas(obj.ObjTyp, TypeAlwaysTimeTable);
}

// The fourth column is "Dauer", shown for value code 2 only; stored rows have four fields either
// way.
int TimeTableColumns(const TPSObj& obj) { return obj.ValCode == 2 ? 4 : 3; }

QStringList TimeTableValues(const TPSObj& obj) {
    QStringList values;
    const int code = obj.ValCode;
    if (code == 31 || code == 32) {
        for (int i = 0; i <= 100; ++i) values << QString::number(i);
    } else if (DevCode::isClimate(code)) {
        // Counts in tenths to avoid rounding errors: 60 gives "6,0", 65 gives "6,5", and the last
        // is "30,0".
        for (int tenths = 60; tenths <= 300; tenths += 5)
            values << QString::number(tenths / 10) + u',' + QString::number(tenths % 10);
    } else if (code == 40 || (code >= 40000 && code <= 41000)) {
        // Codes above 40000 carry their upper limit, so 40250 offers 0 to 250; 40 and 40000 take
        // the rounded maxVal.
        const long long n = code <= 40000 ? std::llround(obj.maxVal) : code - 40000;
        for (long long i = 0; i <= n && i <= 100000; ++i) values << QString::number(i);
    } else {
        values = StateNames(obj.TypInfo);
        // A door lock with three or more states does not offer the third.
        if (obj.DevCode == DevCode::DoorLock && values.size() >= 3) values.removeAt(2);
        if (values.isEmpty()) values = LevelValues(obj);
    }
    return values;
}

QStringList LevelValues(const TPSObj& obj) {
    QStringList values;
    if (obj.ObjArt != u'N' || !StateNames(obj.TypInfo).isEmpty()) return values;
    // Limits are rounded first: 0.4 to 3.6 gives 0 to 4. A reversed or too wide range gives no
    // values.
    const long long from = std::llround(obj.minVal), to = std::llround(obj.maxVal);
    if (to < from || to - from > kMaxLevels) return values;
    for (long long i = from; i <= to; ++i)
        values << QString::number(i);
    return values;
}

QStringList CollectTimeTable(const std::vector<QStringList>& rows) {
    QStringList kept;
    // Copied because short rows are padded. A row needs weekday and time; an empty value becomes a
    // blank, as in " ;Montag;08:00;".
    for (QStringList row : rows) {
        while (row.size() < 4) row << QString();
        if (row[1].isEmpty() || row[2].isEmpty()) continue;
        if (row[0].isEmpty()) row[0] = u" "_s;
        kept << row.mid(0, 4).join(u';');
    }
    return kept;
}

void AddTimeTableSysVar(TPSObj& obj) {
    // Keeps the entry from being added again on each save.
    if (obj.SysVars.contains(ProjectFileTexts::timeTable())) return;
    if (!obj.SysVars.isEmpty() && !obj.SysVars.endsWith(u';')) obj.SysVars += u';';
    obj.SysVars += ProjectFileTexts::timeTable() + u"&4&1&0&1&"_s;
}

// Replaces the whole table; the SysVars entry is added even when no row is kept.
void StoreTimeTable(TPSObj& obj, const std::vector<QStringList>& rows) {
    TextList& list = obj.timeTable();
    list.clear();
    for (const QString& row : CollectTimeTable(rows)) list.add(row);
    AddTimeTableSysVar(obj);
}

} // namespace quintor
