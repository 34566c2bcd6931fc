// How the module window and the composite editors open the analog sensor editor:
// EditPgm 6601-6650 and 6660 for a whole module, a channel range from a composite
// editor's analog sensor button.
#pragma once

#include "config/devedit/DevEditServices.h"
#include "config/model/ModelObjects.h"

#include <cstdint>

class QWidget;

namespace quintor {

// The editor numbers the analog sensor editor handles.
bool IsAnalogSensorEditor(int editPgm);
// Creates the editor on module's channels minChannel..maxChannel (-1: all), runs
// Init(mode, modId), shows it modally when Init gives 0 or less and frees it.
// Gives Init's result.
int OpenAnalogSensorEditor(DevEditServices& services, const PPSModul& module, int minChannel, int maxChannel,
                           int mode, std::uint32_t modId, QWidget* owner);

} // namespace quintor
