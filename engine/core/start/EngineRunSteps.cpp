/*
 * Fills a fresh record with the engine's real functions on each call, so a caller can replace
 * single steps in its own copy.
 */
#include "engine/core/start/EngineRunSteps.h"

#include "engine/core/file/EngineFile.h"
#include "engine/core/file/StateFile.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/schedule/EngineInit.h"

TEngineRunSteps EngineRunSteps() {
    TEngineRunSteps steps;
    steps.LoadEngineFile = [](const std::string& path) { return ::LoadEngineFile(path); };
    steps.InitializeEngine = ::InitializeEngine;
    steps.RestoreStateFile = ::RestoreStateFile;
    steps.WriteStateFile = ::WriteStateFile;
    // Sets this one member; the rest of Loop stays as default-constructed.
    steps.Loop.RunProgram = ::RunObjectProgram;
    return steps;
}
