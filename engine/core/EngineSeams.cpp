// Default bodies of the engine steps that are not built yet. Each one moves
// out of this file into its own when its part is written.
#include <chrono>
#include <thread>

#include "engine/core/EngineSteps.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/Tables.h"

// Until the scheduler's initialisation is built: the run-time lists of the setter.
void InitializeEngine() {
    AllocExecQueue(ObjCount());
    AllocChangedList(ObjCount());
}

// No state file yet: as if it were missing.
int RestoreStateFile() { return 9002; }

void WriteStateFile() {}

// Keeps the cycle at its minimum length.
void SchedulerStep() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

void BuildOutputCommands() {}
