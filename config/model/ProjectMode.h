#pragma once
// The project mode ("Allgemeine Einstellungen in Projektdatei speichern", stored
// as MULTIPROJ): while it is on, the projects carry the general settings (gateways,
// FHZ entries with the Hue key, mail account, the general block of the project
// file) and the installation keeps its own copy in its defaults file and settings
// store untouched, which bring them back when it goes off. Nothing else reads or
// sets the flag: the reader, the writer, the settings store and the windows ask
// here; ProjectModeSwitch.h turns it on and off.

#include "config/model/ProjectModel.h"

namespace quintor {

// Mode on: the project file carries the general settings; the reader takes them
// from it and the writer writes them into it.
bool ProjectCarriesSettings(const ProjectModel& m);
// Mode off: the program holds the installation's general settings; they are read
// from and written to its defaults file and settings store.
bool InstallationKeepsSettings(const ProjectModel& m);
// The flag as stored (the settings store, a test), moving nothing.
void SetProjectModeFlag(ProjectModel& m, bool on);

} // namespace quintor
