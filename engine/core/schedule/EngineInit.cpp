/*
 * Brings summer time and the random seed up to date, clears the device-status flag, then runs the
 * project's hooks.
 */
#include "engine/core/schedule/EngineInit.h"

#include "engine/core/EngineFlags.h"
#include "engine/core/ProjectStateHooks.h"
#include "engine/core/DateTime.h"
#include "engine/core/schedule/Scheduler.h"
#include "common/NumberText.h"

void InitEngine() {
    UpdateSummerTime();
    RandomSeed();
    DeviceStatusChanged = false;
    RunProjectInitHooks();
}

void InitializeEngine() {
    InitEngine();
}
