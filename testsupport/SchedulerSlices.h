#pragma once
// Whether this kernel takes a scheduler slice per thread: the tests of the short
// slice skip where it does not.

#include "common/SchedulerSlice.h"

#include <thread>

namespace EngineTest {

// Asked on a thread of its own, so the caller keeps its slice.
inline bool KernelTakesSlices() {
    bool taken = false;
    std::thread([&] { taken = AskSchedulerSlice(); }).join();
    return taken;
}

} // namespace EngineTest
