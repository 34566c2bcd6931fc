// The rules of the new-object and copy-object dialogs: which name and type an
// entry makes, the new object's fields, and the copy's.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

namespace quintor {

namespace NewObjectTexts {
inline QString noName() { return QStringLiteral("Kein Name eingegeben"); }
inline QString noType() { return QStringLiteral("Es muss ein Typ ausgewählt werden"); }
inline QString macroType() { return QStringLiteral("Makro"); }
} // namespace NewObjectTexts

// What an entry of name and type makes: a refusal, or the name to show in the
// entry, the object's name and its type. "INIT" and "END" (any case) make the
// macros "*INIT" and "*END".
struct NewObjectPlan {
    QString error;
    QString shownName;
    QString objectName;
    QString type;
};
NewObjectPlan PlanNewObject(const QString& enteredName, const QString& type);

// The types offered: the names of TypDefList, then the fixed extra types.
QStringList NewObjectTypes(const ProjectModel& m);

// Creates the planned object with its description (the shown name when empty),
// type, kind and type texts; nil when CreateObj refused the name (after its
// message).
PPSObj CreateNewObject(ProjectModel& m, const NewObjectPlan& plan, const QString& description);

// A copy of source named newName (through MakeObjName): type, texts, values,
// flags, position below the source and the lists of notes, variables, groups,
// macro and time table; bound to no device and no main object, without
// placements or representations. Nil when the name is empty (after "Kein Name
// eingegeben") or taken (after CreateObj's message).
PPSObj CopyObject(ProjectModel& m, const TPSObj& source, const QString& newName);

} // namespace quintor
