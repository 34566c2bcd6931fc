#include "common/SenderThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records what the thread sends; the first send waits until the gate opens,
// so that the test can fill the queue meanwhile.
class Receiver {
public:
    void send(int item) {
        {
            std::unique_lock lock(mutex_);
            if (sent_.empty()) {
                firstArrived_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return open_; });
            }
            sent_.push_back(item);
            threads_.push_back(std::this_thread::get_id());
        }
    }
    void waitForFirst() {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(changed_.wait_for(lock, 10s, [this] { return firstArrived_; }));
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::vector<int> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    bool sentOnAnotherThread() {
        std::lock_guard lock(mutex_);
        for (const auto& id : threads_)
            if (id == std::this_thread::get_id()) return false;
        return !threads_.empty();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool firstArrived_ = false;
    bool open_ = false;
    std::vector<int> sent_;
    std::vector<std::thread::id> threads_;
};

TEST(SenderThread, SendsInOrderOnItsOwnThreadAndDropsWhatExceedsTheCapacity) {
    Receiver receiver;
    TSenderThread<int> sender([&](int&& item) { receiver.send(item); }, 3, std::nullopt);
    sender.Post(0);
    receiver.waitForFirst();
    sender.PostAll(std::vector<int>{1, 2});
    for (int item : {3, 4, 5})
        sender.Post(item);
    EXPECT_FALSE(sender.WaitIdle(0ms));
    receiver.open();
    ASSERT_TRUE(sender.WaitIdle(10s));
    EXPECT_EQ(receiver.sent(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(receiver.sentOnAnotherThread());
}

// A full queue folds a new item into a waiting one its merge function takes
// (here: the same tens digit, the newer value kept), and counts what it had
// to drop; work posted beyond the capacity is never dropped.
TEST(SenderThread, FullQueueMergesIntoAWaitingItemOrCountsTheDrop) {
    Receiver receiver;
    TSenderThread<int> sender([&](int&& item) { receiver.send(item); }, 3, std::nullopt,
                              [](int& waiting, int& incoming) {
                                  if (waiting / 10 != incoming / 10) return false;
                                  waiting = incoming;
                                  return true;
                              });
    sender.Post(0);
    receiver.waitForFirst();
    EXPECT_EQ(sender.PostAll(std::vector<int>{10, 20, 30}).Merged, 0U);
    const auto counts = sender.PostAll(std::vector<int>{11, 22, 41, 12});
    EXPECT_EQ(counts.Merged, 3U);
    EXPECT_EQ(counts.Dropped, 1U); // 41: no waiting item of its device
    sender.PostBeyondCapacity(99);
    receiver.open();
    ASSERT_TRUE(sender.WaitIdle(10s));
    EXPECT_EQ(receiver.sent(), (std::vector<int>{0, 12, 22, 30, 99}));
}

TEST(SenderThread, StopSendsWhatWaitsWithinItsLimitAndTheNextItemStartsAgain) {
    const std::optional<std::chrono::milliseconds> limits[] = {std::nullopt, 0ms};
    for (const auto& limit : limits) {
        SCOPED_TRACE(limit ? "no time to drain" : "drains all");
        Receiver receiver;
        TSenderThread<int> sender([&](int&& item) { receiver.send(item); }, 10, limit);
        sender.Post(0);
        receiver.waitForFirst();
        sender.PostAll(std::vector<int>{1, 2});
        std::thread stopper([&] { sender.Stop(); });
        receiver.open();
        stopper.join();
        const std::vector<int> all = {0, 1, 2};
        const std::vector<int> sent = receiver.sent();
        ASSERT_FALSE(sent.empty());
        ASSERT_LE(sent.size(), all.size());
        // Without time to drain, only what went before the stop began is sent.
        EXPECT_EQ(sent, limit ? std::vector<int>(all.begin(), all.begin() + sent.size()) : all);
        EXPECT_TRUE(sender.WaitIdle(0ms)) << "nothing left after the stop";
        sender.Post(7);
        ASSERT_TRUE(sender.WaitIdle(10s));
        EXPECT_EQ(receiver.sent().back(), 7);
    }
}

} // namespace

namespace {

// Records each batch the thread sends; the first waits until the gate opens.
class BatchReceiver {
public:
    void send(std::vector<int>& batch) {
        std::unique_lock lock(mutex_);
        if (batches_.empty()) {
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        }
        batches_.push_back(batch);
        changed_.notify_all();
    }
    bool waitForBatches(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return batches_.size() >= count; });
    }
    bool waitForFirstToBegin() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return firstBegun_; });
    }
    void markBegun() {
        std::lock_guard lock(mutex_);
        firstBegun_ = true;
        changed_.notify_all();
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::vector<std::vector<int>> batches() {
        std::lock_guard lock(mutex_);
        return batches_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool firstBegun_ = false;
    std::vector<std::vector<int>> batches_;
};

// In batches, a send takes everything that waits, at most its maximum, in order.
TEST(SenderThread, InBatchesEachSendTakesWhatWaitsUpToItsMaximumInOrder) {
    BatchReceiver receiver;
    TSenderThread<int> sender(
        [&](std::vector<int>& batch) {
            receiver.markBegun();
            receiver.send(batch);
        },
        {3, 100, 0ms}, 10, std::nullopt);
    sender.Post(0);
    ASSERT_TRUE(receiver.waitForFirstToBegin());
    sender.PostAll(std::vector<int>{1, 2, 3, 4, 5, 6, 7});
    receiver.open();
    ASSERT_TRUE(sender.WaitIdle(10s));
    EXPECT_EQ(receiver.batches(), (std::vector<std::vector<int>>{{0}, {1, 2, 3}, {4, 5, 6}, {7}}));
}

// Past the burst, the next send waits for its interval and takes what came
// meanwhile; a stop ends that wait at once and sends what waits.
TEST(SenderThread, PacedSendsGatherWhatComesMeanwhileAndAStopEndsTheWait) {
    BatchReceiver receiver;
    receiver.open();
    TSenderThread<int> sender([&](std::vector<int>& batch) { receiver.send(batch); }, {64, 1, 60s}, 10,
                              std::nullopt);
    sender.Post(0);
    ASSERT_TRUE(receiver.waitForBatches(1)); // the first goes at once
    for (int item : {1, 2, 3})
        sender.Post(item);
    EXPECT_FALSE(sender.WaitIdle(200ms)); // held for the interval
    const auto stopAt = std::chrono::steady_clock::now();
    sender.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, 30s);
    EXPECT_EQ(receiver.batches(), (std::vector<std::vector<int>>{{0}, {1, 2, 3}}));
}

} // namespace
