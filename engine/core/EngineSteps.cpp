#include "engine/core/EngineSteps.h"

namespace {

TEngineSteps& Steps() {
    static TEngineSteps steps = DefaultEngineSteps();
    return steps;
}

} // namespace

TEngineSteps& EngineSteps() {
    return Steps();
}

void ResetEngineSteps() {
    Steps() = DefaultEngineSteps();
}

void IdleServerThread() {
    // Waits in the kernel; RequestServerStop wakes it.
    while (!ServerStop.load())
        ServerStop.wait(false);
}
