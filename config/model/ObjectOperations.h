// Creating, naming, renaming and deleting model objects; kinds and
// representation defaults by type.
#pragma once

#include "config/model/ProjectModel.h"

#include <QChar>
#include <QString>

// New object Name; nil when an object of that name exists (case-insensitive),
// with the error box when showError is set and Name is not "Uhr".
PPSObj CreateObj(ProjectModel& m, const QString& name, bool assignOrdNo, bool showError);
// 1 + the highest OrdNo in ObjList, at least 1.
int NextOrdNo(const ProjectModel& m);
void CreateClockObj(ProjectModel& m);
void CreateAnwSimObj(ProjectModel& m);

QString MakeObjName(const QString& text);  // blanks become '_'
QString MakeObjDescr(const QString& text); // unchanged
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

// Deletes a module with its devices and their objects. Always completes; the
// freed objects' cells read as none.
void DeleteModule(ProjectModel& m, const QString& name);
void DeleteMakroTimes(ProjectModel& m, const QString& macroName);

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
