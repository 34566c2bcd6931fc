#include "common/BiasedMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Polls until the condition holds or 10 s have passed.
template <typename F> bool WaitFor(F condition) {
    const auto end = Clock::now() + 10s;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Takes the mutex through LockBiased until its biased way is open for the
// calling thread (or the process has no membarrier).
void OpenBias(TBiasedMutex& mutex) {
    for (int i = 0; i < 100000 && !mutex.BiasedToThisThread(); ++i) {
        mutex.LockBiased();
        mutex.unlock();
    }
}

// An owner taking the lock by the biased way while three threads take it
// through the word (guards, try_lock) and increment a plain counter: a lost
// update shows as a wrong total, a missed wake-up as a hang.
TEST(BiasedMutex, OwnerAndOtherThreadsCountingLoseNoUpdate) {
    constexpr int kRounds = 40000;
    TBiasedMutex mutex;
    long counter = 0;
    std::atomic<bool> go{false};
    std::atomic<bool> ownerBiased{false};
    std::atomic<int> othersDone{0};
    long ownerRounds = 0;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        OpenBias(mutex);
        ownerBiased = mutex.BiasedToThisThread();
        go = true;
        // On until the others are done, so they meet the owner on its way.
        while (othersDone.load() < 3) {
            mutex.LockBiased();
            ++counter;
            mutex.unlock();
            ++ownerRounds;
        }
    });
    for (int way = 0; way < 3; ++way)
        threads.emplace_back([&, way] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                if (way == 0) {
                    std::lock_guard lock(mutex);
                    ++counter;
                } else if (way == 1) {
                    // A longer hold now and then keeps the owner waiting.
                    std::unique_lock lock(mutex);
                    if (i % 64 == 0)
                        for (int spin = 0; spin < 2000; ++spin)
                            asm volatile("" ::: "memory");
                    ++counter;
                } else {
                    if (!mutex.try_lock())
                        mutex.lock();
                    ++counter;
                    mutex.unlock();
                }
            }
            ++othersDone;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, ownerRounds + 3L * kRounds);
    if (TBiasedMutex::BiasAvailable()) {
        EXPECT_TRUE(ownerBiased.load());
        EXPECT_GE(mutex.Closings(), 1U);
    }
}

// A thread that wants the lock while the owner is inside by the biased way
// closes the way and waits until the owner leaves; try_lock fails meanwhile.
TEST(BiasedMutex, ClosingWaitsForTheOwnerToLeave) {
    if (!TBiasedMutex::BiasAvailable())
        GTEST_SKIP() << "no membarrier in this process";
    TBiasedMutex mutex;
    std::atomic<int> step{0};
    std::atomic<bool> otherIn{false};
    std::thread owner([&] {
        OpenBias(mutex);
        ASSERT_TRUE(mutex.BiasedToThisThread());
        mutex.LockBiased();
        step = 1;
        ASSERT_TRUE(WaitFor([&] { return step.load() == 2; }));
        mutex.unlock();
    });
    ASSERT_TRUE(WaitFor([&] { return step.load() == 1; }));
    EXPECT_FALSE(mutex.try_lock());
    std::thread other([&] {
        std::lock_guard lock(mutex);
        otherIn = true;
    });
    // The other thread is closing the way (the try_lock tried once) and waits.
    ASSERT_TRUE(WaitFor([&] { return mutex.Closings() >= 2; }));
    EXPECT_FALSE(otherIn.load());
    step = 2;
    EXPECT_TRUE(WaitFor([&] { return otherIn.load(); }));
    owner.join();
    other.join();
}

// The bias moves to a new runner thread, both after the old owner ended and
// while it still lives; the old owner then goes through the word.
TEST(BiasedMutex, BiasMovesToTheThreadThatRunsNow) {
    if (!TBiasedMutex::BiasAvailable())
        GTEST_SKIP() << "no membarrier in this process";
    TBiasedMutex mutex;
    long counter = 0;
    std::thread first([&] {
        OpenBias(mutex);
        EXPECT_TRUE(mutex.BiasedToThisThread());
    });
    first.join();
    std::atomic<int> step{0};
    std::thread second([&] {
        OpenBias(mutex);
        EXPECT_TRUE(mutex.BiasedToThisThread());
        step = 1;
        ASSERT_TRUE(WaitFor([&] { return step.load() == 2; }));
        EXPECT_FALSE(mutex.BiasedToThisThread());
        for (int i = 0; i < 1000; ++i) {
            mutex.LockBiased();
            ++counter;
            mutex.unlock();
        }
    });
    ASSERT_TRUE(WaitFor([&] { return step.load() == 1; }));
    OpenBias(mutex);
    EXPECT_TRUE(mutex.BiasedToThisThread());
    step = 2;
    for (int i = 0; i < 1000; ++i) {
        mutex.LockBiased();
        ++counter;
        mutex.unlock();
    }
    second.join();
    EXPECT_EQ(counter, 2000);
    mutex.ReleaseBias();
    EXPECT_FALSE(mutex.BiasedToThisThread());
}

} // namespace
