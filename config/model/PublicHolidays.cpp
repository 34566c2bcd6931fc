/*
 * Converts between the settings' semicolon-separated texts and lists, for public holidays and for
 * free days. Holidays are stored as short codes from one fixed table, free days as ISO dates or
 * date ranges. The collecting functions end each entry with a semicolon, and the reading ones
 * split the text again.
 */
#include "config/model/PublicHolidays.h"

#include "common/qt/TextFields.h"

namespace quintor {

const std::vector<HolidayCode>& HolidayCodes() {
    static const std::vector<HolidayCode> codes = {
        {QStringLiteral("NJ"), QStringLiteral("Neujahr")},
        {QStringLiteral("HDK"), QStringLiteral("Heilige drei Könige")},
        {QStringLiteral("RM"), QStringLiteral("Rosenmontag")},
        {QStringLiteral("KF"), QStringLiteral("Karfreitag")},
        {QStringLiteral("OM"), QStringLiteral("Ostermontag")},
        {QStringLiteral("M1"), QStringLiteral("1.Mai")},
        {QStringLiteral("HF"), QStringLiteral("Himmelfahrt")},
        {QStringLiteral("PM"), QStringLiteral("Pfingstmontag")},
        {QStringLiteral("FL"), QStringLiteral("Fronleichnam")},
        {QStringLiteral("J17"), QStringLiteral("17.Juni")},
        {QStringLiteral("MH"), QStringLiteral("Maria Himmelfahrt")},
        {QStringLiteral("RT"), QStringLiteral("Reformationstag")},
        {QStringLiteral("AH"), QStringLiteral("Allerheiligen")},
        {QStringLiteral("DE"), QStringLiteral("Tag der deutschen Einheit")},
        {QStringLiteral("BB"), QStringLiteral("Buss- und Bettag")},
        {QStringLiteral("HA"), QStringLiteral("Heiligabend")},
        {QStringLiteral("W1"), QStringLiteral("1. Weihnachtstag")},
        {QStringLiteral("W2"), QStringLiteral("2. Weihnachtstag")},
        {QStringLiteral("SI"), QStringLiteral("Silvester")},
    };
    return codes;
}

bool HolidayChosen(const QString& feiertage, const QString& code) {
    // Whole fields only: "M1;" must not be found inside "HM1;".
    return feiertage.split(u';').contains(code);
}

QString CollectHolidays(const QStringList& chosenCodes) {
    QString text;
    // Walks the table, not the choice, so the result has the table's order, names no code twice
    // and drops unknown ones: {"W1", "NJ"} gives "NJ;W1;".
    for (const HolidayCode& h : HolidayCodes())
        if (chosenCodes.contains(h.code)) text += h.code + u';';
    return text;
}

QString IsoDateText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString FreeDayEntry(const QDate& from, const QDate& to, bool range) {
    QString entry = IsoDateText(from);
    // Without range, the second date is ignored.
    if (range) entry += QStringLiteral(" -> ") + IsoDateText(to);
    return entry;
}

QStringList FreeDaysEntries(const QString& freieTage) {
    QStringList entries;
    QString rest = freieTage;
    while (true) {
        QString field;
        PopSepField(rest, field);
        // The first empty field ends the reading, while a field of a single character is merely
        // skipped.
        if (field.isEmpty()) break;
        if (field.size() > 1) entries.append(field);
    }
    return entries;
}

// Entries are joined unchecked, so one must not contain a semicolon itself; an empty one would end
// FreeDaysEntries' reading at that place.
QString CollectFreeDays(const QStringList& entries) {
    QString text;
    for (const QString& e : entries)
        text += e + u';';
    return text;
}

} // namespace quintor
