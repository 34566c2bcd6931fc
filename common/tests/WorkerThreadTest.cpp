#include "common/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

// A long-lived body that waits on a wake of its own and ends on a stop flag of
// its own, as the engine's execution and server threads and the RPC I/O
// threads do.
class TOwnSignal {
public:
    void Give(bool stop) {
        std::lock_guard lock(mutex_);
        given_ = true;
        stop_ = stop_ || stop;
        changed_.notify_all();
    }
    // Waits far longer than any test for a wake; true when a stop was given.
    bool WaitGiven() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::hours(24), [this] { return given_; });
        given_ = false;
        return stop_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool given_ = false;
    bool stop_ = false;
};

// Stop, RequestStop and Wake give the body's own wake, so a body that never
// pauses through its run still ends at once.
TEST(WorkerThread, TheBodysOwnWakeIsGivenOnWakeAndStop) {
    TOwnSignal signal;
    TWorkerThread worker;
    std::atomic<int> wakes{0};
    ASSERT_TRUE(worker.Start(
        [&](TWorkerRun& run) {
            while (!run.StopRequested()) {
                signal.WaitGiven();
                ++wakes;
            }
        },
        [&] { signal.Give(false); }));
    worker.Wake();
    ASSERT_TRUE(Eventually([&] { return wakes.load() >= 1; }));
    worker.RequestStop();
    EXPECT_TRUE(Eventually([&] { return !worker.Running(); }));
    worker.Stop();
    EXPECT_FALSE(worker.Started());
}

// Join waits for a body that ends on its own signal and never tells it to
// stop: what it still does after its signal (the "END_" programs of the
// execution thread) is not cut short. Started holds until the join.
TEST(WorkerThread, JoinWaitsForTheBodyToEndOnItsOwnSignal) {
    TOwnSignal signal;
    TWorkerThread worker;
    std::atomic<bool> sawStopRequest{true};
    std::atomic<bool> finished{false};
    ASSERT_TRUE(worker.Start([&](TWorkerRun& run) {
        while (!signal.WaitGiven()) {
        }
        sawStopRequest = run.StopRequested();
        finished = true;
    }));
    EXPECT_TRUE(worker.Started());
    signal.Give(true);
    ASSERT_TRUE(Eventually([&] { return !worker.Running(); }));
    EXPECT_TRUE(worker.Started()) << "ended by itself, not joined yet";
    worker.Join();
    EXPECT_FALSE(worker.Started());
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(sawStopRequest.load());
    worker.Join(); // nothing left to join
}

// While a join waits, the run still counts as running: no second run starts
// beside the one being joined.
TEST(WorkerThread, NoSecondRunStartsWhileOneIsJoined) {
    TOwnSignal signal;
    TWorkerThread worker;
    std::atomic<bool> release{false};
    ASSERT_TRUE(worker.Start([&](TWorkerRun&) {
        signal.WaitGiven();
        while (!release.load())
            std::this_thread::yield();
    }));
    std::thread joiner([&] { worker.Join(); });
    signal.Give(true);
    ASSERT_TRUE(Eventually([&] { return !worker.Started(); })) << "the joiner took the thread";
    EXPECT_TRUE(worker.Running());
    EXPECT_FALSE(worker.Start([](TWorkerRun&) {}));
    release = true;
    joiner.join();
    EXPECT_FALSE(worker.Running());
    EXPECT_TRUE(worker.Start([](TWorkerRun&) {}));
    worker.Join();
}

// Starts, stops, joins and wakes from three threads at once (under
// ThreadSanitizer in CI): every run ends, none is left behind.
TEST(WorkerThread, StartsStopsAndJoinsFromSeveralThreadsAtOnce) {
    TWorkerThread worker;
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
    const auto body = [&](TWorkerRun& run) {
        ++started;
        while (run.Pause(std::chrono::hours(24))) {
        }
        ++ended;
    };
    std::thread starter([&] {
        for (int i = 0; i < 300; ++i)
            worker.Start(body, [&worker] { (void)worker.Running(); });
    });
    std::thread stopper([&] {
        for (int i = 0; i < 300; ++i) {
            worker.Wake();
            worker.Stop();
        }
    });
    std::thread asker([&] {
        for (int i = 0; i < 300; ++i) {
            (void)worker.Started();
            worker.RequestStop();
        }
    });
    starter.join();
    stopper.join();
    asker.join();
    worker.Stop();
    EXPECT_FALSE(worker.Started());
    EXPECT_FALSE(worker.Running());
    EXPECT_EQ(started.load(), ended.load());
    EXPECT_GE(started.load(), 1);
}

} // namespace
