// The main loop's long wait while nothing asks for a pass: work the execution
// thread leaves for it ends the wait, from another thread.
#include "engine/core/MainLoopWake.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/EngineFlags.h"
#include "engine/core/Queues.h"

namespace {

TEST(MainLoopWake, WorkLeftByACycleEndsTheLongWait) {
    OpenMainLoopWake();
    ResetEngineFlags();
    AllocOutputQueue(QueueCapacity);
    const struct {
        const char* work;
        void (*leave)();
        void (*clear)();
    } cases[] = {
        {"output entry", [] { OutputQueue.LastIndex = 0; }, [] { OutputQueue.LastIndex = -1; }},
        {"interface list", [] { InterfaceListRequested = true; }, [] { InterfaceListRequested = false; }},
        {"restarted interface", [] { InterfaceRestarted = 1; }, [] { InterfaceRestarted = 0; }},
        {"quit", [] { QuitRequested = true; }, [] { QuitRequested = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work);
        std::atomic<bool> waiting{true};
        // Far longer than the test waits: only a wake ends it in time.
        std::thread mainLoop([&] {
            WaitMainLoopIdle(600000);
            waiting = false;
        });
        c.leave();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waiting && std::chrono::steady_clock::now() < deadline) {
            WakeMainLoopForWork();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(waiting);
        if (waiting) WakeMainLoop();
        mainLoop.join();
        c.clear();
    }
    FreeQueues();
    ResetEngineFlags();
}

} // namespace
