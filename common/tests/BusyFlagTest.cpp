#include "common/BusyFlag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(BusyFlag, OneHolderAtATime) {
    TBusyFlag flag;
    EXPECT_TRUE(flag.TryTake());
    EXPECT_TRUE(flag.IsBusy());
    EXPECT_FALSE(flag.TryTake());
    EXPECT_FALSE(flag.TakeWithin(1, 24h)) << "one check: no pause";
    flag.GiveBack();
    EXPECT_TRUE(flag.TakeWithin(1, 24h));
    flag.Release();
    EXPECT_FALSE(flag.IsBusy());
}

// A waiter with pauses far longer than the test is woken by the release of
// the holder on another thread.
TEST(BusyFlag, AReleaseEndsTheWaitersPause) {
    TBusyFlag flag;
    ASSERT_TRUE(flag.TryTake());
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        taken = flag.TakeWithin(2, 24h);
        if (taken) flag.Release();
    });
    while (!flag.IsBusy())
        std::this_thread::yield();
    flag.Release();
    waiter.join();
    EXPECT_TRUE(taken.load());
}

// The guarded queue is full: a holder that only looked gives the flag back
// without waking anyone; the consumer's release after emptying it does.
TEST(BusyFlag, AWaiterForRoomWakesOnTheReleaseAfterAChange) {
    TBusyFlag flag;
    int waiting = 1; // guarded by flag
    const int capacity = 1;
    std::atomic<int> checks{0};
    std::atomic<bool> appended{false};
    std::thread writer([&] {
        appended = flag.TakeWithin(1000, 24h, [&] {
            ++checks;
            return waiting < capacity;
        });
        if (appended) {
            ++waiting;
            flag.Release();
        }
    });
    while (checks.load() == 0)
        std::this_thread::yield();
    ASSERT_TRUE(flag.TakeWithin(1000000, 1ms)); // the consumer empties the queue
    waiting = 0;
    flag.Release();
    writer.join();
    EXPECT_TRUE(appended.load());
    EXPECT_LE(checks.load(), 3) << "the full queue was not polled";
}

TEST(BusyFlag, GivesUpAfterItsChecks) {
    TBusyFlag flag;
    ASSERT_TRUE(flag.TryTake());
    int usableCalls = 0;
    EXPECT_FALSE(flag.TakeWithin(3, 1ms, [&] {
        ++usableCalls;
        return true;
    }));
    EXPECT_EQ(usableCalls, 0);
    flag.GiveBack();
    EXPECT_FALSE(flag.TakeWithin(3, 1ms, [&] {
        ++usableCalls;
        return false;
    }));
    EXPECT_EQ(usableCalls, 3);
    EXPECT_FALSE(flag.IsBusy());
}

} // namespace
