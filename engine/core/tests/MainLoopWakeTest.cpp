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

// Output entries and client pushes end the ordinary wait too (with clients
// signed on), so they go out at once; a flag alone waits for the pass.
TEST(MainLoopWake, OutputAndClientWorkEndTheOrdinaryWait) {
    OpenMainLoopWake();
    ResetEngineFlags();
    AllocOutputQueue(QueueCapacity);
    const struct {
        const char* work;
        bool clientWork;
        bool entry;
    } cases[] = {{"output entry", false, true}, {"client pushes", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work);
        std::atomic<bool> waiting{true};
        std::thread mainLoop([&] {
            WaitMainLoopWake(600000);
            waiting = false;
        });
        if (c.entry) OutputQueue.LastIndex = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waiting && std::chrono::steady_clock::now() < deadline) {
            WakeMainLoopForWork(c.clientWork);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(waiting);
        if (waiting) WakeMainLoop();
        mainLoop.join();
        OutputQueue.LastIndex = -1;
    }
    // Nothing to send: the wait goes on.
    WaitMainLoopWake(0); // a wake left over from the loop above
    InterfaceListRequested = true;
    WakeMainLoopForWork();
    const auto start = std::chrono::steady_clock::now();
    WaitMainLoopWake(100);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    FreeQueues();
    ResetEngineFlags();
}

} // namespace
