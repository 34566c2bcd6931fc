/*
 * Holds the closing, waiting and idle tracking that queues of different item types share: state
 * changes under mutex_, and woken threads test it again under the same lock.
 */
#include "common/WaitQueue.h"

void TWaitQueueState::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    NotifyPut();
}

void TWaitQueueState::Open() {
    std::lock_guard lock(mutex_);
    closed_ = false;
}

bool TWaitQueueState::Closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void TWaitQueueState::Done() {
    std::lock_guard lock(mutex_);
    // TakeWhile does not count its items, so a batch needs one Done for its Take; the check keeps
    // the unsigned count from wrapping.
    if (unfinished_ > 0) --unfinished_;
    if (unfinished_ == 0 && EmptyLocked()) NotifyIdle();
}

bool TWaitQueueState::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return unfinished_ == 0 && EmptyLocked(); });
}

void TWaitQueueState::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return unfinished_ == 0 && EmptyLocked(); });
}

bool TWaitQueueState::WaitForItem(std::unique_lock<std::mutex>& lock,
                                  std::optional<std::chrono::milliseconds> timeout) {
    const auto ready = [this] { return !EmptyLocked() || closed_; };
    if (timeout)
        put_.wait_for(lock, *timeout, ready);
    else
        put_.wait(lock, ready);
    // Looks at the items, not at closed_, so a closed queue is still drained.
    return !EmptyLocked();
}
