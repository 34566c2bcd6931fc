// The completion of a hand-added channel by its object's device code and its
// module's type: object type, range and system variables, the channel's variable
// names, and display objects that show single variables in views.
#pragma once

#include "config/devtypes/DevTypeSession.h"
#include "config/model/ProjectModel.h"

namespace quintor {

namespace devtypes {

// Runs on a channel and its object once they hold their device data. Asks the
// rain-counter and energy-module questions through the model's prompts.
void CompleteDeviceCode(ProjectModel& m, DevTypeSession& s, TDevice& d, TPSObj& o, const TPSModul& mod);

} // namespace devtypes

} // namespace quintor
