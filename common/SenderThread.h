#pragma once
// A thread of its own that sends queued items one at a time, in their order,
// so that whoever queues never waits for the receiver: a TWaitQueue drained
// by a TWorkerThread. It starts with the first item; an item beyond the
// capacity is folded into a waiting one when the merge function takes it,
// else dropped; the post says how many.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include "common/WaitQueue.h"
#include "common/WorkerThread.h"

template <class Item> class TSenderThread {
public:
    // send runs on the thread, outside the queue's lock. stopDrainLimit: how
    // long Stop may go on sending what waits; none: until all is sent.
    // merge(waiting, incoming), asked only when the queue is full, newest
    // waiting item first: true when it folded incoming into waiting.
    using TMerge = typename TWaitQueue<Item>::TMerge;
    struct TPostCounts {
        std::size_t Merged = 0;
        std::size_t Dropped = 0;
    };

    TSenderThread(std::function<void(Item&&)> send, std::size_t capacity,
                  std::optional<std::chrono::milliseconds> stopDrainLimit, TMerge merge = {})
        : send_(std::move(send)), stopDrainLimit_(stopDrainLimit), queue_(capacity, std::move(merge)) {}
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
        while (std::optional<Item> item = queue_.Take()) {
            if (!run.PastDeadline()) send_(std::move(*item));
            queue_.Done();
        }
    }

    const std::function<void(Item&&)> send_;
    const std::optional<std::chrono::milliseconds> stopDrainLimit_;
    TWaitQueue<Item> queue_;
    TWorkerThread worker_;
};
