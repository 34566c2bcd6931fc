#include "common/WaitQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(WaitQueue, TakesInOrderAndRefusesWhatExceedsTheCapacity) {
    TWaitQueue<int> queue(2);
    EXPECT_EQ(queue.Put(1), TWaitQueue<int>::TPut::Queued);
    EXPECT_EQ(queue.Put(2), TWaitQueue<int>::TPut::Queued);
    EXPECT_EQ(queue.Put(3), TWaitQueue<int>::TPut::Dropped);
    queue.PutBeyondCapacity(4);
    std::vector<int> taken;
    while (std::optional<int> item = queue.Take(0ms))
        taken.push_back(*item);
    EXPECT_EQ(taken, (std::vector<int>{1, 2, 4}));
}

TEST(WaitQueue, AFullQueueFoldsIntoTheNewestWaitingItemTheMergeTakes) {
    // Same tens digit: the newer value replaces the waiting one.
    const auto sameTens = [](int& waiting, int& incoming) {
        if (waiting / 10 != incoming / 10) return false;
        waiting = incoming;
        return true;
    };
    const struct {
        bool mergeAlways;
        std::size_t merged, dropped;
        std::vector<int> taken;
    } cases[] = {
        // 11 and 12 into 10; 21 still fitted; 41: no waiting item of its kind
        {false, 2, 1, {12, 20, 21}},
        // Each newer value at once in the place of the waiting one; 41 fits.
        {true, 3, 0, {12, 21, 41}},
    };
    for (const auto& c : cases) {
        TWaitQueue<int> queue(3, sameTens, c.mergeAlways);
        std::size_t merged = 0, dropped = 0;
        queue.PutAll(std::vector<int>{10, 20, 21, 11, 12, 41}, merged, dropped);
        EXPECT_EQ(merged, c.merged) << c.mergeAlways;
        EXPECT_EQ(dropped, c.dropped) << c.mergeAlways;
        std::vector<int> taken;
        while (std::optional<int> item = queue.Take(0ms))
            taken.push_back(*item);
        EXPECT_EQ(taken, c.taken) << c.mergeAlways;
    }
}

// A taker waiting without a limit wakes on a put from another thread, and
// on a close once the queue is empty.
TEST(WaitQueue, AWaitingTakerWakesOnPutAndOnClose) {
    TWaitQueue<int> queue(4);
    std::vector<int> taken;
    std::thread taker([&] {
        while (std::optional<int> item = queue.Take()) {
            taken.push_back(*item);
            queue.Done();
        }
    });
    queue.Put(5);
    queue.Put(6);
    ASSERT_TRUE(queue.WaitIdle(20s));
    queue.Close();
    taker.join();
    EXPECT_EQ(taken, (std::vector<int>{5, 6}));
    EXPECT_TRUE(queue.Closed());
    EXPECT_FALSE(queue.Take(24h)) << "closed and empty: no wait";
    queue.Open();
    EXPECT_FALSE(queue.Take(0ms));
}

TEST(WaitQueue, IsIdleOnlyWhenEmptyAndTheTakenItemIsDone) {
    TWaitQueue<int> queue(4);
    EXPECT_TRUE(queue.WaitIdle(0ms));
    queue.Put(1);
    EXPECT_FALSE(queue.WaitIdle(0ms));
    ASSERT_TRUE(queue.Take(0ms));
    EXPECT_FALSE(queue.WaitIdle(0ms)) << "taken, not done";
    queue.Done();
    EXPECT_TRUE(queue.WaitIdle(0ms));
    queue.Put(2);
    EXPECT_EQ(queue.Clear(), 1U);
    EXPECT_TRUE(queue.WaitIdle(0ms));
}

} // namespace

namespace {

// A queue that keeps the newest drops the oldest when full; the consumer
// takes a batch from the front while its test accepts.
TEST(WaitQueue, KeepingTheNewestDropsTheOldestAndTakesABatchFromTheFront) {
    TWaitQueue<int> queue(3, TWaitQueue<int>::TWhenFull::DropOldest);
    for (int item : {1, 2, 3})
        EXPECT_EQ(queue.Put(item), TWaitQueue<int>::TPut::Queued);
    EXPECT_EQ(queue.Put(4), TWaitQueue<int>::TPut::Dropped);
    std::vector<int> batch;
    EXPECT_EQ(queue.TakeWhile([&](int item) {
        if (item > 3) return false;
        batch.push_back(item);
        return true;
    }),
              2U);
    EXPECT_EQ(batch, (std::vector<int>{2, 3}));
    EXPECT_EQ(queue.Take(0ms), 4);
}

} // namespace
