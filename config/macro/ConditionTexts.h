// The condition line of a condition block: "wenn", one comparison, optionally
// "und"/"oder" and a second one, and "dann"; built from the condition editor's two
// rows and taken apart into them again. Pure functions.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace quintor {

namespace conditions {

// How a row compares, from the chosen entry of its object list.
enum class RowKind {
    None,          // the empty entry
    Switch,        // on/off object: "eingeschaltet", "ausgeschaltet", "ist gleich", "ist ungleich"
    DriveState,    // drive or lock: " geöffnet ", " geschlossen ", "ist gleich", "ist ungleich"
    DriveCompare,  // drive or lock in the first row: comparison, a state written unchanged
    StateObject,   // other on/off-kind object: comparison, a state or a typed value
    Free,          // any other object: comparison, a typed value
    Weekday,       // "ist", "ist nicht" and a day name
    Time,          // "Uhrzeit" and "Schaltdauer(<device>)": comparison and a time entry
    Date,          // "Datum": comparison and a date
    SwitchTimeOpen // "Schaltdauer" before a device was chosen
};

QStringList compareOperators(); // "ist gleich", "ist ungleich", "groesser", "kleiner", "<=", ">="
QStringList operatorsFor(RowKind kind);
bool showsTime(RowKind kind);
bool showsDate(RowKind kind);
bool showsValue(RowKind kind, int operatorIndex);

struct Row {
    QString entry; // the object list's entry
    RowKind kind = RowKind::None;
    QString op;
    QString time; // "07:00:00", "SA", "SU"
    QDate date;
    QString value; // the value list's text
    friend bool operator==(const Row&, const Row&) = default;
};

struct Condition {
    Row first;
    QString link; // "und", "oder" or empty
    Row second;
    friend bool operator==(const Condition&, const Condition&) = default;
};

// The comparison of one row; *incomplete when something it needs is missing.
QString rowText(const Row& row, bool secondRow, bool* incomplete);
// "wenn ... dann"; empty when the condition is incomplete.
QString conditionText(const Condition& condition);

// A row's parts as the text gives them.
struct RowParts {
    QString entry;
    QString op;
    QString value;
    friend bool operator==(const RowParts&, const RowParts&) = default;
};
struct ParsedCondition {
    RowParts first;
    QString link;
    RowParts second;
};
ParsedCondition parseCondition(const QString& line);
// The row shown for parts whose entry has the given kind.
Row loadRow(const RowParts& parts, RowKind kind);

// "dd.MM.yyyy" or "dd.MM.yy" (20yy); invalid when neither.
QDate parseDate(const QString& text);

} // namespace conditions

} // namespace quintor
