// A mutex that counts how often an exclusive hold of it ended. A thread that keeps
// something it derived from what the mutex guards can tell with one atomic load,
// and without taking the mutex, that it still holds: no exclusive hold ended since
// the count it read before deriving it. Shared holds (of a shared mutex) are not
// counted: they change nothing, and neither are exclusive holds that only read
// (TReadingHold).
#pragma once

#include <atomic>
#include <cstdint>

template <typename Mutex> class TCountedMutex : public Mutex {
public:
    void unlock() {
        ends_.fetch_add(1, std::memory_order_release);
        Mutex::unlock();
    }
    // Ends an exclusive hold that changed nothing, without counting it.
    void UnlockUnchanged() { Mutex::unlock(); }
    // The exclusive holds ended so far.
    std::uint64_t HoldsEnded() const { return ends_.load(std::memory_order_acquire); }

private:
    // A cache line of its own: every request's door reads it, and the mutex
    // beside it (or a neighbour) is written by other threads all the time.
    alignas(64) std::atomic<std::uint64_t> ends_{0};
};

// An exclusive hold that only reads what the mutex guards: its end leaves the
// count, so what other threads derived stays valid (a loop that only looks
// would otherwise void every thread's derivations on each pass).
template <typename Mutex> class TReadingHold {
public:
    explicit TReadingHold(TCountedMutex<Mutex>& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~TReadingHold() { mutex_.UnlockUnchanged(); }
    TReadingHold(const TReadingHold&) = delete;
    TReadingHold& operator=(const TReadingHold&) = delete;

private:
    TCountedMutex<Mutex>& mutex_;
};
