#pragma once
// The project mode ("Allgemeine Einstellungen in Projektdatei speichern", stored
// as MULTIPROJ): while it is on, the projects carry the general settings (gateways,
// FHZ entries with the Hue key, mail account, the general block of the project
// file) and the installation keeps its own copy in its defaults file and settings
// store untouched, which bring them back when it goes off. Nothing else reads or
// sets the flag: the reader, the writer, the settings store and the windows ask here.

#include "config/model/ProjectModel.h"

namespace quintor {

struct ProgramSettings;

// Mode on: the project file carries the general settings; the reader takes them
// from it and the writer writes them into it.
bool ProjectCarriesSettings(const ProjectModel& m);
// Mode off: the program holds the installation's general settings; they are read
// from and written to its defaults file and settings store.
bool InstallationKeepsSettings(const ProjectModel& m);
// The flag as stored (the settings store, a test), moving nothing.
void SetProjectModeFlag(ProjectModel& m, bool on);

// Turns the mode on or off; nothing happens when it is so already. On: the
// installation's lists are stored as they are now, and its mail account as
// installationAccount (the account as the settings window's visit found it: an edit
// made in the visit that ticks the mode is the project's). Off: they are read back
// from their stores (what a store does not hold stays as it is).
void SwitchProjectMode(ProjectModel& m, const ProgramSettings& s, bool on, const TMailData& installationAccount);
// The same with the account the program holds now as the installation's.
void SwitchProjectMode(ProjectModel& m, const ProgramSettings& s, bool on);

} // namespace quintor
