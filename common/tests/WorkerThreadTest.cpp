#include "common/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Polls a condition with a generous limit; true once it holds.
template <class Condition> bool Eventually(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

// A stop ends a pause far longer than any test: the pause waits in the
// kernel and wakes on the stop.
TEST(WorkerThread, StopWakesALongPauseAndJoins) {
    TWorkerThread worker;
    std::atomic<int> pauses{0};
    std::atomic<bool> pauseSawStop{false};
    ASSERT_TRUE(worker.Start([&](TWorkerRun& run) {
        while (run.Pause(24h))
            ++pauses;
        pauseSawStop = run.StopRequested();
    }));
    EXPECT_TRUE(worker.Running());
    worker.Stop();
    EXPECT_FALSE(worker.Running());
    EXPECT_TRUE(pauseSawStop.load());
    EXPECT_EQ(pauses.load(), 0);
}

// A wake given while the body works is kept for its next pause, so none is lost.
TEST(WorkerThread, AWakeEndsTheNextPauseEvenWhenGivenBeforeIt) {
    TWorkerThread worker;
    std::atomic<int> rounds{0};
    std::atomic<bool> release{false};
    worker.Start([&](TWorkerRun& run) {
        while (!release.load())
            std::this_thread::yield();
        while (run.Pause(24h))
            ++rounds;
    });
    worker.Wake();
    release = true;
    ASSERT_TRUE(Eventually([&] { return rounds.load() == 1; }));
    worker.Wake();
    ASSERT_TRUE(Eventually([&] { return rounds.load() == 2; }));
    worker.Stop();
}

TEST(WorkerThread, StartsOnceAtATimeAndAgainAfterItsBodyEnded) {
    TWorkerThread worker;
    std::atomic<int> runs{0};
    const auto body = [&](TWorkerRun& run) {
        ++runs;
        run.Pause(24h);
    };
    ASSERT_TRUE(worker.Start(body));
    EXPECT_FALSE(worker.Start(body)) << "a run is still going";
    worker.Stop();
    ASSERT_TRUE(worker.Start([&](TWorkerRun&) { ++runs; }));
    ASSERT_TRUE(Eventually([&] { return !worker.Running(); }));
    EXPECT_TRUE(worker.Start([&](TWorkerRun&) { ++runs; })) << "the ended run is joined, a new one starts";
    worker.Stop();
    EXPECT_EQ(runs.load(), 3);
}

// The drain limit: without one the body may finish; with 0 ms the deadline
// has passed as soon as the stop is asked.
TEST(WorkerThread, StopTellsTheBodyWhenItsDrainLimitHasPassed) {
    const struct {
        std::optional<std::chrono::milliseconds> Limit;
        bool Past;
    } cases[] = {{std::nullopt, false}, {24h, false}, {0ms, true}};
    for (const auto& c : cases) {
        TWorkerThread worker;
        std::atomic<bool> past{false};
        worker.Start([&](TWorkerRun& run) {
            while (run.Pause(24h)) {
            }
            past = run.PastDeadline();
        });
        worker.Stop(c.Limit);
        EXPECT_EQ(past.load(), c.Past) << (c.Limit ? c.Limit->count() : -1);
    }
}

TEST(WorkerThread, StopsFromSeveralThreadsAtOnce) {
    TWorkerThread worker;
    worker.Start([](TWorkerRun& run) {
        while (run.Pause(24h)) {
        }
    });
    std::thread a([&] { worker.Stop(); });
    std::thread b([&] { worker.Stop(); });
    a.join();
    b.join();
    EXPECT_FALSE(worker.Running());
}

} // namespace
