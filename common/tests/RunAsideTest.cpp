// Blocking work beside a running caller loop (also run under ThreadSanitizer).

#include "common/RunAside.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

TEST(RunAside, TheCallerLoopRunsUntilTheWorkIsDoneAndSeesItsResult) {
    std::string result;
    int pumps = 0;
    RunAside(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            result = "answered";
        },
        [&] {
            ++pumps;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    // result is read without a lock, so RunAside must not return before the work has ended and its
    // writes are visible here.
    EXPECT_EQ(result, "answered");
    EXPECT_GT(pumps, 0);
}

TEST(RunAside, NestedCallsFromThePumpEachFinish) {
    int outer = 0, inner = 0;
    bool nested = false;
    RunAside([&] { std::this_thread::sleep_for(std::chrono::milliseconds(20)), outer = 1; },
             [&] {
                 // The pump runs repeatedly, so the flag is set before the inner call to start it
                 // just once. The outer work may end meanwhile; both results must still be there
                 // afterwards.
                 if (nested) return;
                 nested = true;
                 RunAside([&] { inner = 2; }, [] { std::this_thread::yield(); });
             });
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 2);
}
