#pragma once
// What the project mode (ProjectMode.h) means for the project file: which of its
// blocks the reader takes and the writer writes.
//
// A file saved in the mode ends with the general settings of the installation it
// was made on ("@MULTIPROJECTDATA") and the content of its defaults file
// ("@GLOBALPROJECTDATA"). Opened in the mode, the file's gateways and FHZ entries
// replace the program's ones and its general settings are taken. Opened without
// it, the installation's general settings stay, but the file still gives its user
// types, element defaults, gateways (with their keys) and FHZ entries: they are
// added to the installation's lists, an entry of a name already listed never a
// second time, so the modules bound to them keep their gateway and the next save
// puts them into the project file and the installation's defaults file.

#include "config/model/DefaultsFile.h"
#include "config/model/MultiProjectBlock.h"
#include "config/model/ProjectModel.h"

#include <QString>

namespace quintor {

struct ProgramSettings;

// Before a project file is read (import: its objects are added to the project).
void BeginReadingProjectFile(ProjectModel& m, bool import);
// One line of "@MULTIPROJECTDATA": taken in the mode, skipped without it. False when
// a value does not parse (the load's parse error).
bool ReadCarriedSetting(ProjectModel& m, ProgramSettings& s, const QString& line, const QString& sourceDir);
// One line of "@GLOBALPROJECTDATA"; section is the sub-block, kept by the caller
// for one load.
void ReadCarriedDefaults(ProjectModel& m, DefaultsSection& section, const QString& line);
// The blocks a saved project file ends with: both in the mode, none without it.
MultiProjectLines CarriedSettingsLines(const ProjectModel& m, const ProgramSettings& s);

} // namespace quintor
