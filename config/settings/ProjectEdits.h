// The project changes the settings window's commands make, apart from the window:
// views (new, rename, delete), uses of an object, and the checks they refuse with.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

namespace quintor {

// Texts of the refusals.
namespace SettingsTexts {
inline QString noViewName() { return QStringLiteral("Es wurde keine Bezeichnung für die Ansicht eingegeben"); }
inline QString viewExists() { return QStringLiteral("Diese Ansicht existiert schon"); }
inline QString noViewSelected() { return QStringLiteral("Keine Ansicht ausgewählt"); }
inline QString noEntrySelected() { return QStringLiteral("Kein Eintrag ausgewählt"); }
inline QString noObjectSelected() { return QStringLiteral("Kein Objekt ausgewählt"); }
inline QString noNameEntered() { return QStringLiteral("Kein Name eingegeben"); }
inline QString objectExists() { return QStringLiteral("Es gibt schon ein Objekt mit diesem Namen!"); }
inline QString reservedName() {
    return QStringLiteral("Dieser Name ist für das System reserviert und kann nicht benutzt werden");
}
inline QString objectInUse() { return QStringLiteral("Das Objekt wird verwendet und kann daher nicht gelöscht werden"); }
inline QString macroInUse() { return QStringLiteral("Das Makro wird verwendet und kann daher nicht gelöscht werden"); }
inline QString deviceObject() {
    return QStringLiteral("Dieses Objekt kann nicht gelöscht werden, weil es zu einem Gerät/Modul gehört.");
}
inline QString presenceSimulation() { return QStringLiteral("Anwesenheitssimulation"); }
inline QString macroTimes() { return QStringLiteral("Ausführungszeiten"); }
} // namespace SettingsTexts

// The refusal of a view name (empty text when it is accepted); except: the index
// of the view being renamed, which may keep its name or change its case.
QString CheckViewName(const ProjectModel& m, const QString& name, int except = -1);
// Appends a view with the new-view defaults for a screen of that size.
void AddView(ProjectModel& m, const QString& name, int screenWidth, int screenHeight);
// Renames view index: its list text, the placements naming it and the users'
// view rights naming it.
void RenameView(ProjectModel& m, int index, const QString& newName);
// Deletes view index with every placement in it; objects and other placements stay.
void DeleteView(ProjectModel& m, int index);

// Who uses the object: the objects whose macro lines name it (whole words, any
// case), "Anwesenheitssimulation" and "Ausführungszeiten" for their tables. The
// object itself is left out.
QStringList ObjectUsers(const ProjectModel& m, const QString& name);
// Frees the object, drops it from ObjList, its macro-time rows, the list-view rows
// naming it and its trace entry.
void DeleteObject(ProjectModel& m, const QString& name);

} // namespace quintor
