// The run controller's pauses and state as the tests see them.
#pragma once

#include "config/run/RunController.h"

struct RunControllerTestAccess {
    // The pauses, shortened by the tests.
    static RunPauses& pauses(TRunController& run) { return run.Pauses; }
    static bool lumaraWasCalledByMain(const TRunController& run) { return run.LumaraWasCalledByMain; }
};
