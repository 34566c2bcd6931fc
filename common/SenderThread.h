#pragma once
// A thread of its own that sends queued items one at a time, in their order,
// so that whoever queues never waits for the receiver: a TWaitQueue drained
// by a TWorkerThread. It starts with the first item; an item beyond the
// capacity is folded into a waiting one when the merge function takes it,
// else dropped; the post says how many.
//
// In batches (TBatching), each send takes every item waiting (up to a
// maximum) at once, and sends are paced: up to Burst of them go out back to
// back, then one per Interval; what comes meanwhile waits and goes with the
// next send. A receiver that pays per call then pays per batch under load,
// while a lone item still goes out at once.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "common/WaitQueue.h"
#include "common/WorkerThread.h"

template <class Item> class TSenderThread {
public:
    // send runs on the thread, outside the queue's lock. stopDrainLimit: how
    // long Stop may go on sending what waits; none: until all is sent.
    // merge(waiting, incoming), asked when the queue is full, newest
    // waiting item first: true when it folded incoming into waiting.
    using TMerge = typename TWaitQueue<Item>::TMerge;
    struct TPostCounts {
        std::size_t Merged = 0;
        std::size_t Dropped = 0;
    };

    // mergeAlways: merge is asked at every post, not only when the queue is full.
    TSenderThread(std::function<void(Item&&)> send, std::size_t capacity,
                  std::optional<std::chrono::milliseconds> stopDrainLimit, TMerge merge = {},
                  bool mergeAlways = false)
        : send_(std::move(send)), stopDrainLimit_(stopDrainLimit),
          queue_(capacity, std::move(merge), mergeAlways) {}

    struct TBatching {
        std::size_t MaxItems = 1;              // items per send, at least 1
        int Burst = 1;                         // sends that may go back to back
        std::chrono::milliseconds Interval{0}; // then at most one send per interval
    };
    using TSendBatch = std::function<void(std::vector<Item>&)>;
    // sendBatch gets the items of one send in their order (it may move from them).
    TSenderThread(TSendBatch sendBatch, TBatching batching, std::size_t capacity,
                  std::optional<std::chrono::milliseconds> stopDrainLimit, TMerge merge = {})
        : sendBatch_(std::move(sendBatch)), batching_(batching), stopDrainLimit_(stopDrainLimit),
          queue_(capacity, std::move(merge)) {}
    ~TSenderThread() { Stop(); }
    TSenderThread(const TSenderThread&) = delete;
    TSenderThread& operator=(const TSenderThread&) = delete;

    // Queues the items and wakes (or starts) the thread.
    template <class Items> TPostCounts PostAll(Items&& items) {
        TPostCounts counts;
        queue_.PutAll(items, counts.Merged, counts.Dropped);
        StartIfIdle();
        return counts;
    }
    TPostCounts Post(Item item) {
        TPostCounts counts;
        const auto put = queue_.Put(std::move(item));
        counts.Merged = put == TWaitQueue<Item>::TPut::Merged;
        counts.Dropped = put == TWaitQueue<Item>::TPut::Dropped;
        StartIfIdle();
        return counts;
    }
    // Queues the item whatever the capacity (work that must not be lost).
    void PostBeyondCapacity(Item item) {
        queue_.PutBeyondCapacity(std::move(item));
        StartIfIdle();
    }

    // Waits until nothing waits and nothing is being sent; false when the
    // timeout passed first.
    bool WaitIdle(std::chrono::milliseconds timeout) { return queue_.WaitIdle(timeout); }
    void WaitIdle() { queue_.WaitIdle(); }

    // Sends what waits (within the drain limit), drops the rest and ends the
    // thread; the next item starts it again.
    void Stop() {
        queue_.Close();
        worker_.Stop(stopDrainLimit_);
        queue_.Clear();
        queue_.Open();
    }

private:
    void StartIfIdle() {
        if (!worker_.Running()) worker_.Start([this](TWorkerRun& run) { Run(run); });
    }

    // Takes items until the queue is closed and empty; once a stop's drain
    // limit has passed, what is taken is dropped.
    void Run(TWorkerRun& run) {
        std::vector<Item> batch;
        while (std::optional<Item> item = queue_.Take()) {
            if (run.PastDeadline()) {
                // given up
            } else if (!sendBatch_) {
                send_(std::move(*item));
            } else {
                Pace(run);
                batch.push_back(std::move(*item));
                queue_.TakeWhile([&](Item& next) {
                    if (batch.size() >= batching_.MaxItems) return false;
                    batch.push_back(std::move(next));
                    return true;
                });
                if (!run.PastDeadline()) sendBatch_(batch);
                batch.clear();
            }
            queue_.Done();
        }
    }

    // Waits, when the sends before came faster than the pace allows, until
    // the next may go (a stop ends the wait: what waits is drained at once).
    void Pace(TWorkerRun& run) {
        using Clock = std::chrono::steady_clock;
        if (batching_.Interval.count() <= 0) return;
        const Clock::time_point now = Clock::now();
        if (nextDue_ < now) nextDue_ = now;
        const Clock::time_point earliest = nextDue_ - batching_.Interval * (std::max(batching_.Burst, 1) - 1);
        if (earliest > now && !run.StopRequested())
            run.Pause(std::chrono::ceil<std::chrono::milliseconds>(earliest - now));
        nextDue_ += batching_.Interval;
    }

    const std::function<void(Item&&)> send_;
    const TSendBatch sendBatch_;
    const TBatching batching_{};
    // The pace's theoretical time of the next send; the running thread's.
    std::chrono::steady_clock::time_point nextDue_{};
    const std::optional<std::chrono::milliseconds> stopDrainLimit_;
    TWaitQueue<Item> queue_;
    TWorkerThread worker_;
};
