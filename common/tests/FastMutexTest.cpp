#include "common/FastMutex.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Each thread takes the lock its own way (the standard guards, and try_lock
// falling back to lock) and increments a plain counter; a lost update or a
// thread left sleeping shows as a wrong total or a hang.
TEST(FastMutex, ThreadsCountingUnderTheLockLoseNoUpdate) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 50000;
    TFastMutex mutex;
    long counter = 0;
    std::atomic<int> ready{0};
    auto work = [&](int way) {
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) {
            switch (way) {
            case 0: {
                std::lock_guard lock(mutex);
                ++counter;
                break;
            }
            case 1: {
                std::unique_lock lock(mutex);
                ++counter;
                break;
            }
            case 2: {
                std::scoped_lock lock(mutex);
                // A longer hold now and then sends the others to sleep.
                if (i % 64 == 0)
                    for (int spin = 0; spin < 2000; ++spin) asm volatile("" ::: "memory");
                ++counter;
                break;
            }
            default:
                if (!mutex.try_lock()) mutex.lock();
                ++counter;
                mutex.unlock();
            }
        }
    };
    std::vector<std::thread> threads;
    for (int way = 0; way < kThreads; ++way) threads.emplace_back(work, way);
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

// True while the thread sleeps in the kernel (state S in its stat line).
bool ThreadSleeps(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

template <class Condition> bool PollUntil(Clock::time_point deadline, Condition condition) {
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Round after round, the worker goes to sleep in lock() while the test holds
// the mutex; the test's unlock must wake it. The worker's sleep bound is
// longer than the test, so a lost wake-up leaves it asleep and the round
// unfinished. try_lock fails while the mutex is held.
TEST(FastMutex, UnlockWakesTheThreadSleepingInLock) {
    constexpr int kRounds = 200;
    struct Shared {
        TFastMutex mutex{600000};
        std::atomic<pid_t> tid{0};
        std::atomic<int> go{0};
        std::atomic<int> done{0};
        std::atomic<bool> tryLockFailed{true};
        std::atomic<bool> quit{false};
    };
    // Shared with the worker, which outlives the test if it is never woken.
    auto shared = std::make_shared<Shared>();
    std::thread worker([shared] {
        shared->tid.store(gettid());
        for (int round = 1; round <= kRounds; ++round) {
            while (shared->go.load() < round)
                if (shared->quit.load()) return;
            if (shared->mutex.try_lock()) {
                shared->tryLockFailed.store(false);
                shared->mutex.unlock();
            }
            shared->mutex.lock();
            shared->mutex.unlock();
            shared->done.store(round);
        }
    });
    // Each step has its own bound, far beyond a busy machine's pause and far
    // below the sleep bound.
    const auto bound = [] { return Clock::now() + 20s; };
    bool ok = PollUntil(bound(), [&] { return shared->tid.load() != 0; });
    const pid_t tid = shared->tid.load();
    for (int round = 1; ok && round <= kRounds; ++round) {
        const auto deadline = bound();
        shared->mutex.lock();
        shared->go.store(round);
        ok = PollUntil(deadline, [&] { return ThreadSleeps(tid); });
        shared->mutex.unlock();
        ok = ok && PollUntil(deadline, [&] { return shared->done.load() == round; });
        if (!ok) ADD_FAILURE() << "round " << round << " did not finish";
    }
    EXPECT_TRUE(shared->tryLockFailed.load());
    if (ok) {
        worker.join();
    } else {
        shared->quit.store(true);
        worker.detach();
    }
}

} // namespace
