// The built-in type and state-picture tables, the type lists built from them
// and the look-ups on state texts ("Licht;1Z:aus;1V:B0;2Z:an;2V:B1") and
// picture texts ("Licht;1B:RUP_BulbSa;2B:RUP_BulbSe;OZ:1").
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>

namespace quintor {

// Fill TypStrRecs and ZustInfoRecs from the built-in tables, with the HomeMatic
// and FHZ additions when EnabledSystems holds "HM;" and "FHZ;". A missing
// addition is reported and skipped; a missing base table or a malformed number
// throws.
void LoadTypStrRec(ProjectModel& m);
void LoadStateInfoList(ProjectModel& m);
// TypList := one entry per TypStrRecs line (type name -> type string), then
// BuildTypeLists and ClearProjectLists: the project starts empty.
void RebuildTypList(ProjectModel& m);
// TypDefList and TypPictList rebuilt from TypStrRecs (built-in entries only).
void BuildTypeLists(ProjectModel& m);

QString TypInfoFromTypList(const ProjectModel& m, const QString& typeName);
QString TypInfoByTypeCode(const ProjectModel& m, const QString& typeCode);
QString TypInfoByType(const ProjectModel& m, const QString& typeName);
QString TypPictByType(const ProjectModel& m, const QString& typeName);
// The picture text of state-picture line i; empty for an index out of range.
QString StateInfoText(const ProjectModel& m, int i);
QString StateInfoByTyp(const ProjectModel& m, const QString& typeName);
QString StateInfoByAccessKey(const ProjectModel& m, const QString& accessKey);
QString TypStateName(const ProjectModel& m, const QString& typeName, int n);

// 0-based index of the state named name; for "*max" the number of states; -1
// when there is no such state.
int StateIndex(const QString& stateText, const QString& name);
// Number of consecutive states 1, 2, ... present in the text.
int StateCount(const QString& stateText);

// The picture text of one state-picture line.
QString PictureText(const TZustInfoRec& rec);

} // namespace quintor
