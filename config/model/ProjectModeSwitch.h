#pragma once
// Switching the project mode (ProjectMode.h): what moves between the project and
// the installation's stores when it goes on or off.

#include "config/model/ProjectModel.h"

namespace quintor {

struct ProgramSettings;

// Turns the mode on or off; nothing happens when it is so already. On: the
// installation's lists are stored as they are now, and its mail account as
// installationAccount (the account as the settings window's visit found it: an edit
// made in the visit that ticks the mode is the project's). Off: they are read back
// from their stores (what a store does not hold stays as it is).
void SwitchProjectMode(ProjectModel& m, const ProgramSettings& s, bool on, const TMailData& installationAccount);
// The same with the account the program holds now as the installation's.
void SwitchProjectMode(ProjectModel& m, const ProgramSettings& s, bool on);

} // namespace quintor
