#pragma once
// A thread of its own that sends queued items one at a time, in their order,
// so that whoever queues never waits for the receiver. It starts with the
// first item; an item beyond the capacity is folded into a waiting one when
// the merge function takes it, else dropped; the post says how many.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

template <class Item> class TSenderThread {
public:
    // send runs on the thread, outside the queue's lock. stopDrainLimit: how
    // long Stop may go on sending what waits; none: until all is sent.
    // merge(waiting, incoming), asked only when the queue is full, newest
    // waiting item first: true when it folded incoming into waiting.
    using TMerge = std::function<bool(Item& waiting, Item& incoming)>;
    struct TPostCounts {
        std::size_t Merged = 0;
        std::size_t Dropped = 0;
    };

    TSenderThread(std::function<void(Item&&)> send, std::size_t capacity,
                  std::optional<std::chrono::milliseconds> stopDrainLimit, TMerge merge = {})
        : send_(std::move(send)), merge_(std::move(merge)), capacity_(capacity), stopDrainLimit_(stopDrainLimit) {}
    ~TSenderThread() { Stop(); }
    TSenderThread(const TSenderThread&) = delete;
    TSenderThread& operator=(const TSenderThread&) = delete;

    // Queues the items and wakes (or starts) the thread.
    template <class Items> TPostCounts PostAll(Items&& items) {
        TPostCounts counts;
        std::lock_guard lock(mutex_);
        for (auto& item : items)
            Add(item, counts);
        wake();
        return counts;
    }
    TPostCounts Post(Item item) {
        TPostCounts counts;
        std::lock_guard lock(mutex_);
        Add(item, counts);
        wake();
        return counts;
    }
    // Queues the item whatever the capacity (work that must not be lost).
    void PostBeyondCapacity(Item item) {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(item));
        wake();
    }

    // Waits until nothing waits and nothing is being sent; false when the
    // timeout passed first.
    bool WaitIdle(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, timeout, [this] { return waiting_.empty() && !sending_; });
    }
    void WaitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return waiting_.empty() && !sending_; });
    }

    // Sends what waits (within the drain limit), drops the rest and ends the
    // thread; the next item starts it again.
    void Stop() {
        std::thread thread;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            if (stopDrainLimit_) stopDeadline_ = std::chrono::steady_clock::now() + *stopDrainLimit_;
            wake_.notify_all();
            thread = std::move(thread_);
        }
        if (thread.joinable()) thread.join();
        std::lock_guard lock(mutex_);
        if (!running_) waiting_.clear(); // else an item posted meanwhile started a new thread
        idle_.notify_all();
    }

private:
    // Under the lock.
    template <class In> void Add(In& item, TPostCounts& counts) {
        if (waiting_.size() < capacity_) {
            waiting_.push_back(std::move(item));
            return;
        }
        Item incoming(std::move(item));
        if (merge_)
            for (auto it = waiting_.rbegin(); it != waiting_.rend(); ++it)
                if (merge_(*it, incoming)) {
                    ++counts.Merged;
                    return;
                }
        ++counts.Dropped;
    }

    // Under the lock. A thread that is still ending (stopping) sends what
    // comes meanwhile within its drain limit.
    void wake() {
        if (!running_) {
            running_ = true;
            stopping_ = false;
            thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_all();
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty() ||
                (stopping_ && stopDrainLimit_ && std::chrono::steady_clock::now() > stopDeadline_)) {
                if (!stopping_) continue;
                running_ = false;
                return;
            }
            Item item = std::move(waiting_.front());
            waiting_.pop_front();
            sending_ = true;
            lock.unlock();
            send_(std::move(item));
            lock.lock();
            sending_ = false;
            if (waiting_.empty()) idle_.notify_all();
        }
    }

    const std::function<void(Item&&)> send_;
    const TMerge merge_;
    const std::size_t capacity_;
    const std::optional<std::chrono::milliseconds> stopDrainLimit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Item> waiting_;
    bool sending_ = false;
    bool stopping_ = false;
    bool running_ = false; // a thread was started and has not ended
    std::chrono::steady_clock::time_point stopDeadline_;
    std::thread thread_;
};
