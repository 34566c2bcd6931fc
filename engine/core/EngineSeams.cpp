// Default bodies of the engine steps that are not built yet. Each one moves
// out of this file into its own when its part is written.
#include "engine/core/EngineSteps.h"

// No state file yet: as if it were missing.
int RestoreStateFile() {
    return 9002;
}

void WriteStateFile() {}
