// The engine initialisation before every run of the execution thread.
#include "engine/core/EngineFlags.h"
#include "engine/core/ProjectStateHooks.h"
#include "engine/core/schedule/DateTime.h"
#include "engine/core/schedule/Scheduler.h"
#include "common/NumberText.h"

void InitEngine() {
    UpdateSummerTime();
    RandomSeed();
    DeviceStatusChanged = false;
    RunProjectInitHooks();
}

// The engine step of the start-up and the restart.
void InitializeEngine() {
    InitEngine();
}
