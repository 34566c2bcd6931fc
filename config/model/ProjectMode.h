#pragma once
// The project mode ("Allgemeine Einstellungen in Projektdatei speichern", stored
// as MULTIPROJ): while it is on, the projects carry the general settings (gateways,
// FHZ entries with the Hue key, mail account, the general block of the project
// file) and the installation keeps its own copy in its defaults file and settings
// store untouched, which bring them back when it goes off. Every consequence of
// the mode is decided here: the reader, the writer, the settings store and the
// windows call these functions and do not ask for the flag themselves
// (ProjectModeFiles.h holds those of the project file, ProjectModeSwitch.h turns
// the mode on and off).

#include "config/model/ProjectModel.h"

#include <QString>

namespace quintor {

// The flag: the project file carries the general settings.
bool ProjectCarriesSettings(const ProjectModel& m);
// The flag as stored (the settings store, a test), moving nothing.
void SetProjectModeFlag(ProjectModel& m, bool on);

// At the program's start: the installation's defaults file is read unless the
// projects carry the settings (the project opened next brings them).
void LoadInstallationDefaults(ProjectModel& m, const QString& dataDir);
// Writes the installation's defaults file from the program's lists; in the mode it
// writes nothing (true): the file keeps the installation's own lists while the
// projects carry theirs. False when the file could not be written.
bool SaveInstallationDefaults(ProjectModel& m, const QString& dataDir);
// The mail account the installation's settings store takes from the program: the
// program's one, none in the mode (the account then is the project's).
const TMailData* InstallationAccount(const ProjectModel& m);
// Whether a project file's mail account replaces the program's one: in the mode
// on opening (not on an import); otherwise the installation's account stays.
bool ProjectAccountReplacesProgramOne(const ProjectModel& m, bool import);
// A general setting of the central (its kind, the engine's place) changed: in the
// mode the project file carries it, so the project counts as changed.
void GeneralSettingChanged(ProjectModel& m);

} // namespace quintor
