// One bounded waiting queue: producers put without waiting (an item beyond
// the capacity is folded into a waiting one when the merge takes it, else
// refused; or, for a queue that keeps the newest, the oldest is dropped), the
// consumer waits in the kernel for an item, a close or its timeout. Nothing
// sleeps blind: a put and a close wake the waiting taker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

// The part of the queue that does not depend on the item type.
class TWaitQueueState {
public:
    // Closed: a taker no longer waits once the queue is empty.
    void Close();
    void Open();
    bool Closed() const;
    // The consumer has finished the item it took last.
    void Done();
    // Waits until nothing waits and no taken item is unfinished; false when
    // the timeout passed first.
    bool WaitIdle(std::chrono::milliseconds timeout);
    void WaitIdle();

protected:
    // Under mutex_: waits for an item or a close, at most timeout (none:
    // without a limit); true when an item waits.
    bool WaitForItem(std::unique_lock<std::mutex>& lock, std::optional<std::chrono::milliseconds> timeout);
    void NotifyPut() { put_.notify_all(); }
    void NotifyIdle() { idle_.notify_all(); }
    virtual bool EmptyLocked() const = 0;
    ~TWaitQueueState() = default;

    mutable std::mutex mutex_; // leaf: nothing is called under it but the merge
    std::size_t unfinished_ = 0; // taken and not yet Done
    bool closed_ = false;

private:
    std::condition_variable put_;
    std::condition_variable idle_;
};

template <class Item> class TWaitQueue : public TWaitQueueState {
public:
    // merge(waiting, incoming), asked when the queue is full (or at every
    // put, see mergeAlways), newest waiting item first: true when it folded
    // incoming into waiting.
    using TMerge = std::function<bool(Item& waiting, Item& incoming)>;
    enum class TPut { Queued, Merged, Dropped };
    // What a put does when the queue is full and the merge (if any) did not take it.
    enum class TWhenFull { RefuseNew, DropOldest };

    // mergeAlways: the merge is asked at every put, not only when the queue is full.
    explicit TWaitQueue(std::size_t capacity, TMerge merge = {}, bool mergeAlways = false)
        : capacity_(capacity), merge_(std::move(merge)), mergeAlways_(mergeAlways) {}
    TWaitQueue(std::size_t capacity, TWhenFull whenFull) : capacity_(capacity), whenFull_(whenFull) {}

    TPut Put(Item item) {
        std::lock_guard lock(mutex_);
        const TPut put = AddLocked(item);
        NotifyPut();
        return put;
    }
    // Puts every item under one hold of the lock; counts what was merged and dropped.
    template <class Items> void PutAll(Items&& items, std::size_t& merged, std::size_t& dropped) {
        std::lock_guard lock(mutex_);
        for (auto& item : items) {
            const TPut put = AddLocked(item);
            merged += put == TPut::Merged;
            dropped += put == TPut::Dropped;
        }
        NotifyPut();
    }
    // Queues the item whatever the capacity (work that must not be lost).
    void PutBeyondCapacity(Item item) {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(item));
        NotifyPut();
    }

    // The oldest item, waiting for one at most timeout (none: until an item
    // comes or the queue is closed); none on timeout or when closed and empty.
    // The caller calls Done when it has finished the item.
    std::optional<Item> Take(std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
        std::unique_lock lock(mutex_);
        if (!WaitForItem(lock, timeout)) return std::nullopt;
        Item item = std::move(waiting_.front());
        waiting_.pop_front();
        ++unfinished_;
        return item;
    }

    // Takes items from the front without waiting while take(item) accepts
    // them (it may move from the item it accepts); the count taken.
    template <class Take> std::size_t TakeWhile(Take take) {
        std::lock_guard lock(mutex_);
        std::size_t taken = 0;
        while (!waiting_.empty() && take(waiting_.front())) {
            waiting_.pop_front();
            ++taken;
        }
        if (taken > 0 && unfinished_ == 0 && waiting_.empty()) NotifyIdle();
        return taken;
    }

    // Drops what waits; returns how many.
    std::size_t Clear() {
        std::lock_guard lock(mutex_);
        const std::size_t count = waiting_.size();
        waiting_.clear();
        NotifyIdle();
        return count;
    }
    std::size_t Size() const {
        std::lock_guard lock(mutex_);
        return waiting_.size();
    }

private:
    bool EmptyLocked() const override { return waiting_.empty(); }

    template <class In> TPut AddLocked(In& in) {
        if (waiting_.size() < capacity_ && !(mergeAlways_ && merge_ && !waiting_.empty())) {
            waiting_.push_back(std::move(in));
            return TPut::Queued;
        }
        Item incoming(std::move(in));
        if (merge_)
            for (auto it = waiting_.rbegin(); it != waiting_.rend(); ++it)
                if (merge_(*it, incoming)) return TPut::Merged;
        if (waiting_.size() < capacity_) {
            waiting_.push_back(std::move(incoming));
            return TPut::Queued;
        }
        if (whenFull_ == TWhenFull::DropOldest && capacity_ > 0) {
            waiting_.pop_front();
            waiting_.push_back(std::move(incoming));
        }
        return TPut::Dropped;
    }

    const std::size_t capacity_;
    const TMerge merge_;
    const bool mergeAlways_ = false;
    const TWhenFull whenFull_ = TWhenFull::RefuseNew;
    std::deque<Item> waiting_; // guarded by mutex_
};
