#include "engine/core/EngineSteps.h"

#include <chrono>
#include <thread>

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
    while (!ServerStop.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
