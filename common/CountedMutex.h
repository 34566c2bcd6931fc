// A mutex that counts how often an exclusive hold of it ended. A thread that keeps
// something it derived from what the mutex guards can tell with one atomic load,
// and without taking the mutex, that it still holds: no exclusive hold ended since
// the count it read before deriving it. Shared holds (of a shared mutex) are not
// counted: they change nothing.
#pragma once

#include <atomic>
#include <cstdint>

template <typename Mutex> class TCountedMutex : public Mutex {
public:
    void unlock() {
        ends_.fetch_add(1, std::memory_order_release);
        Mutex::unlock();
    }
    // The exclusive holds ended so far.
    std::uint64_t HoldsEnded() const { return ends_.load(std::memory_order_acquire); }

private:
    std::atomic<std::uint64_t> ends_{0};
};
