/*
 * Stores the exit value before the quit request, then wakes the main loop to notice both.
 */
#include "engine/core/ListenFailure.h"

#include "engine/core/EngineFlags.h"
#include "engine/core/MainLoopWake.h"

std::atomic<int> ListenFailure{0};

void EndForListenFailure(int exitValue) {
    ListenFailure = exitValue;
    QuitRequested = true;
    WakeMainLoop();
}
