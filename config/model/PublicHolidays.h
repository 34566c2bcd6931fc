// The texts of the holiday dialog: the holiday codes ("NJ;KF;OM;") and the
// special days ("2026-12-24;2026-12-27 -> 2026-12-31;"), dates always as
// yyyy-MM-dd, the only form the engine reads.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace quintor {

struct HolidayCode {
    QString code;
    QString caption;
};

// The 19 holidays in the order their codes are written.
const std::vector<HolidayCode>& HolidayCodes();

// True when the text holds the code followed by ';' as one of its fields.
bool HolidayChosen(const QString& feiertage, const QString& code);
// The chosen codes, each followed by ';', in table order.
QString CollectHolidays(const QStringList& chosenCodes);

// yyyy-MM-dd, whatever the locale.
QString IsoDateText(const QDate& date);
// One special-day entry: the first date, or "first -> last" for a range.
QString FreeDayEntry(const QDate& from, const QDate& to, bool range);
// The entries of a FreieTage text: fields longer than one character, up to the
// first empty field.
QStringList FreeDaysEntries(const QString& freieTage);
// The entries, each followed by ';'.
QString CollectFreeDays(const QStringList& entries);

} // namespace quintor
