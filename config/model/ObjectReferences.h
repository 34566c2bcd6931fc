// Where an object is named: the macro lines that use it, the list views that
// show it, and the rename and removal that keep those references in step.
#pragma once

#include "config/model/ProjectModel.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quintor {

// One macro line naming an object: the macro's object, the line's index in its
// AnwList, and the listed text (quoted parts left out, leading blanks removed).
struct MacroReference {
    PPSObj object;
    QString objectName;
    int line = 0;
    QString text;
};

// The macro lines of every other object that name `name` as a whole word outside
// double quotes and before "//"; comment lines ("-//") are skipped.
QList<MacroReference> FindMacroReferences(const ProjectModel& m, const QString& name);
// The names of the views whose list shows the object by name.
QStringList ListViewReferences(const ProjectModel& m, const QString& name);

// Renames the object and every reference to it: macro lines, presence-simulation
// and macro-time rows, list-view rows, the project's special objects (error
// macros, history and log switches, heating and cooling switches), the trace
// entries, the ObjList entry and the device's channel name. newName is
// taken as given (callers pass it through MakeObjName); the description stays.
void RenameObject(ProjectModel& m, TPSObj& obj, const QString& newName);
// Removes the rows of the list views that name the object and its trace entry
// (the object is being deleted).
void DropObjectFromViews(ProjectModel& m, const QString& name);

// The uses outside macros and list views, as listed in "Objektbezüge": the rows of
// the presence simulation and of the macro times, and the special-object roles.
QStringList OtherReferences(const ProjectModel& m, const QString& name);
// Removes those uses (the object is being deleted): its presence-simulation and
// macro-time rows go, its special-object roles become empty.
void DropOtherReferences(ProjectModel& m, const QString& name);
// Removes the view's entries from every user's view rights (the view is deleted).
void DropViewFromRights(ProjectModel& m, const QString& view);

} // namespace quintor
