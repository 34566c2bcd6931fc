// The engine's own steps of a run that a test may stand in for: the load of
// the engine file, the engine initialisation, the state file, and the
// execution thread's program runner and cycle hooks. RunEngine takes one
// record and hands it down to the main loop and the execution thread; the
// engine's own are EngineRunSteps(). The services the RPC side provides are
// no steps (EngineServices.h).
#pragma once

#include <functional>
#include <string>

#include "engine/core/schedule/LoopState.h"

struct TEngineRunSteps {
    // Reads the engine file into the tables, holding EngineLock exclusively.
    // Above 0: loaded; -3: not opened; -2: not loaded.
    std::function<int(const std::string& path)> LoadEngineFile;
    // Engine initialisation after every load: run-time lists, timers, holidays.
    std::function<void()> InitializeEngine;
    // Applies the state file; returns its age in seconds (9002 missing, 9005 unreadable).
    std::function<int()> RestoreStateFile;
    // Writes the state file when execution stops.
    std::function<void()> WriteStateFile;
    // The execution thread's program runner and cycle hooks.
    TLoopHooks Loop;
};

// The engine's own: LoadEngineFile, InitializeEngine, RestoreStateFile,
// WriteStateFile, RunObjectProgram, no cycle hook.
TEngineRunSteps EngineRunSteps();
