// Switching multi-project mode ("Allgemeine Einstellungen in Projektdatei
// speichern"): while it is on, the projects carry their gateways, FHZ entries
// (with the Hue key) and mail account, and the installation keeps its own in its
// defaults file and settings store, which bring them back when it goes off.
#pragma once

#include "config/model/ProjectModel.h"

namespace quintor {

struct ProgramSettings;

// Turns the mode on or off; nothing happens when it is so already. On: the
// installation's lists and account are stored first, as they are now. Off: they
// are read back from their stores (what a store does not hold stays as it is).
void SwitchProjectMode(ProjectModel& m, const ProgramSettings& s, bool on);

} // namespace quintor
