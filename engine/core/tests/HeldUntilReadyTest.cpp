// Work held while the project loads: alarms from other threads before, during
// and after the moment the project becomes ready each run once, in the order
// each thread gave them.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/HeldUntilReady.h"

namespace {

TEST(HeldUntilReady, WorkFromOtherThreadsRunsOnceInOrderAcrossTheMomentOfReadiness) {
    ProjectNotReady(); // as at program start
    constexpr int kThreads = 3;
    constexpr int kEach = 15; // 45 in all: fewer than the held list takes
    std::mutex ranLock;
    std::vector<std::vector<int>> ran(kThreads);
    std::atomic<int> given{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                EXPECT_TRUE(RunWhenProjectReady([&, t, i] {
                    std::lock_guard lock(ranLock);
                    ran[static_cast<std::size_t>(t)].push_back(i);
                }));
                ++given;
                std::this_thread::yield();
            }
        });
    while (given.load() < kThreads) // some are held
        std::this_thread::yield();
    {
        std::lock_guard lock(ranLock);
        for (const auto& list : ran)
            EXPECT_TRUE(list.empty()) << "nothing runs before the project is ready";
    }
    ProjectReady();
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        std::vector<int> expected;
        for (int i = 0; i < kEach; ++i)
            expected.push_back(i);
        EXPECT_EQ(ran[static_cast<std::size_t>(t)], expected) << t;
    }

    // Held again while the project reloads; a full list drops the rest.
    ProjectNotReady();
    int later = 0;
    for (int i = 0; i < kHeldWorkLimit; ++i)
        EXPECT_TRUE(RunWhenProjectReady([&later] { ++later; }));
    EXPECT_FALSE(RunWhenProjectReady([&later] { ++later; }));
    EXPECT_EQ(later, 0);
    ProjectReady();
    EXPECT_EQ(later, kHeldWorkLimit);
    EXPECT_TRUE(RunWhenProjectReady([&later] { ++later; }));
    EXPECT_EQ(later, kHeldWorkLimit + 1) << "runs at once when ready";
}

} // namespace
