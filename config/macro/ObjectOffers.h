// What the macro editors offer for the project's objects: the object lists, the
// actions and values of an object statement, the comparisons of a condition row,
// and the object statement's text built and taken apart.
#pragma once

#include "config/macro/ConditionTexts.h"
#include "config/macro/StatementTexts.h"
#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

namespace quintor {

namespace offers {

// The state names of an object (keys 1Z:, 2Z:, ... of its TypInfo), as given.
QStringList stateNames(const TPSObj& obj);

// Objects the menu editor switches and sets (used, not a macro nor a button,
// HdwTyp other than 2, InternObj bit value 2 clear), sorted.
QStringList editorObjects(const ProjectModel& m);
// Entries of the macro choice by mode, sorted; exclude is left out.
QStringList macroChoices(const ProjectModel& m, statements::MacroChoice mode, const QString& exclude);

// --- Object statements ---------------------------------------------------------

enum class OfferKind {
    Actions,    // an action list (with a duration or a second object for some actions)
    StateList,  // "setzen auf" one of the object's states
    NumberList, // "setzen auf" one of a list of numbers
    FreeValue,  // "setzen auf" a typed number (number objects without a list)
    Memo,       // "setzen auf" a text of lines
    Nothing
};

struct ActionOffer {
    OfferKind kind = OfferKind::Nothing;
    QStringList actions;     // each with its leading blank
    int varIdx = 0;          // first action that needs a value
    QStringList values;      // the list of the state, number or memo kinds
    bool byPosition = false; // value code 711: the value is the entry's position
};

ActionOffer actionOffer(const ProjectModel& m, const TPSObj& obj);
// Whether the action takes a duration ("für ...") or a value from a list, and that list.
bool actionTakesDuration(const TPSObj& obj, const QString& action);
QStringList actionValues(const ProjectModel& m, const TPSObj& obj, const QString& action);

struct ObjStatement {
    QString name;     // the name shown, may carry a "." part
    QString action;   // with its leading blank
    QString duration; // "hh:mm:ss" entry of " einschalten"
    QString value;    // the chosen object or state, or the "setzen auf" value
    QStringList memo; // text objects
    friend bool operator==(const ObjStatement&, const ObjStatement&) = default;
};

// The statement; empty with *incomplete set when a needed value is missing,
// empty without it when there is nothing to build.
QString objStatementText(const TPSObj& obj, const ActionOffer& offer, const ObjStatement& st,
                         bool* incomplete);
// An existing statement taken apart; name is the name the caller shows.
ObjStatement parseObjStatement(const TPSObj& obj, const ActionOffer& offer, const QString& name,
                               const QString& s);

// --- Conditions --------------------------------------------------------------------

// Object list of a condition row: "" first, the objects, then "Uhrzeit",
// "Wochentag", "Schaltdauer" and "Datum".
QStringList conditionEntries(const ProjectModel& m);
conditions::RowKind rowKind(const ProjectModel& m, const QString& entry, bool secondRow);
// The value list of a row.
QStringList conditionValues(const ProjectModel& m, const QString& entry, bool secondRow);
// A condition line loaded into the two rows.
conditions::Condition loadCondition(const ProjectModel& m, const QString& line);

} // namespace offers

} // namespace quintor
