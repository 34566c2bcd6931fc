// Opening a project whose automatic backup (".SPA", written when the program was
// ended by a signal with unsaved changes) is newer than the project file: the
// user is offered the backup before the older file is read.
#pragma once

#include "config/model/ProjectFileReader.h"

#include <QString>

namespace quintor {

struct ProgramSettings;

// The automatic backup beside fileName (a bare name is looked up in the data
// folder) when it is newer than the file itself; empty otherwise.
QString NewerAutoBackup(const ProgramSettings& s, const QString& fileName);

struct OpenedProject {
    LoadResult result = LoadResult::NoName;
    bool fromBackup = false; // the backup was read; the project counts as changed
};

// Reads fileName; when a newer automatic backup exists and the user takes it, the
// backup's content is read instead under fileName's name, so that a save writes
// the project file (with its backups) and the backup stays until then.
OpenedProject OpenProjectOrNewerBackup(ProjectModel& m, ProgramSettings& s, const QString& fileName);

} // namespace quintor
