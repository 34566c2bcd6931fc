// The optional block at the end of a project file that carries the machine's
// settings ("@MULTIPROJECTDATA") and the global defaults ("@GLOBALPROJECTDATA").
#pragma once

#include "config/model/DefaultsFile.h"
#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

namespace quintor {

struct ProgramSettings;
using MultiProjectLines = QStringList;

// Both sections' lines, in write order.
MultiProjectLines WriteMultiProjectData(const ProjectModel& m, const ProgramSettings& s);

// Applies one keyed line of "@MULTIPROJECTDATA"; unknown keys are ignored. False
// when an integer value does not parse (a parse error of the load). "LOADFILE="
// is taken only as a bare name ending ".SPG", placed in sourceDir.
bool ReadMultiProjectSetting(ProjectModel& m, ProgramSettings& s, const QString& line, const QString& sourceDir);

// Applies one line of "@GLOBALPROJECTDATA"; section is the sub-block, kept by
// the caller for one load.
void ReadGlobalProjectData(ProjectModel& m, DefaultsSection& section, const QString& line);

void ClearInterfaceLists(ProjectModel& m);

} // namespace quintor
