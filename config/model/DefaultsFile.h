// The installation's defaults file (ProductFileBase + ".GLD" in the data folder):
// user-defined types and their pictures, the element-kind defaults and the
// hardware and FHZ interface lists. Written scrambled with a new random key on
// every save, through a temporary file, so a failed save keeps the old file.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>

QString DefaultsFilePath(const ProjectModel& m, const QString& dataDir);

// False, with the error shown through the model's prompts, when the file could
// not be written.
bool SaveDefaultsFile(ProjectModel& m, const QString& dataDir);
// Reads the file when it exists; missing kinds keep their values, a present line
// sets all of its fields (missing or unreadable ones take the reading defaults).
void LoadDefaultsFile(ProjectModel& m, const QString& dataDir);
