// Naming and renaming model objects; kinds and representation defaults by
// type. Creating objects and deleting modules: ProjectModel.h.
#pragma once

#include "config/model/ProjectModel.h"

#include <QChar>
#include <QString>

namespace quintor {

void CreateAnwSimObj(ProjectModel& m);

QString NameWithoutExt(const QString& fileName);

void RefreshObjNames(ProjectModel& m);
void RefreshObjListNames(ProjectModel& m);
void RefreshDevNames(ProjectModel& m);
void RefreshModulNames(ProjectModel& m);

// "frei", the called macro's name, or "ja".
QString MakroUseInfo(const TPSObj& obj);

// Replaces every whole-word reference to oldName (any case) in all macro lines
// by newName; renames the object column of presence-simulation rows and the
// macro column of macro-time rows.
void RenameObjRefs(ProjectModel& m, const QString& oldName, const QString& newName);

void SetObjKindByType(ProjectModel& m, const PPSObj& obj);
int ValCodeByType(QChar objArt, const QString& typeName, int curValCode);

// Fills representation n of the object with the defaults of its element kind;
// width and height get the kind's default size (unchanged for other letters).
void SetVisuFormDefaults(ProjectModel& m, const PPSObj& obj, int n, const QString& visuName,
                         QChar visuType, bool keepType, int& width, int& height);

// A new module listed in ModulList under name, with its own cell.
PPSModul CreateModule(ProjectModel& m, const QString& name);
// A new device channel of module, appended to its DeviceList and to DevList.
PDevice AddDevice(ProjectModel& m, const PPSModul& module, const QString& devNam);

} // namespace quintor
