// The installation's defaults file (ProductFileBase + ".GLD" in the data folder):
// user-defined types and their pictures, the element-kind defaults and the
// hardware and FHZ interface lists. Written scrambled with a new random key on
// every save, through a temporary file, so a failed save keeps the old file.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

namespace quintor {

QString DefaultsFilePath(const ProjectModel& m, const QString& dataDir);

// False, with the error shown through the model's prompts, when the file could
// not be written. The project mode's save is SaveInstallationDefaults (ProjectMode.h).
bool SaveDefaultsFile(ProjectModel& m, const QString& dataDir);
// Reads the file when it exists; missing kinds keep their values, a present line
// sets all of its fields (missing or unreadable ones take the reading defaults).
void LoadDefaultsFile(ProjectModel& m, const QString& dataDir);

// The file's lines, its section lines begun by mark ('@' in the file itself).
QStringList GlobalDefaultsLines(const ProjectModel& m, QChar mark);
enum class DefaultsSection { None, TypDefs, Defaults, HIFList, FHZ2000 };
// Applies one line; a line begun by mark selects the section (the types only
// when readTypes is set).
void ReadDefaultsLine(ProjectModel& m, DefaultsSection& section, const QString& line, QChar mark, bool readTypes);

} // namespace quintor
