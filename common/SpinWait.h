// A short busy wait for a flag another thread sets. A thread that hands work
// to another and expects it back within microseconds spins this long before
// it sleeps: a sleeping thread's wake-up costs more than the work.
#pragma once

#include <atomic>
#include <chrono>

#include "common/Futex.h"

// Waits while the flag is false, at most limit; true once it was seen set.
inline bool SpinUntilSet(const std::atomic<bool>& flag, std::chrono::nanoseconds limit) {
    using Clock = std::chrono::steady_clock;
    if (flag.load(std::memory_order_acquire))
        return true;
    const Clock::time_point end = Clock::now() + limit;
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            CpuRelax();
            if (flag.load(std::memory_order_acquire))
                return true;
        }
        if (Clock::now() >= end)
            return false;
    }
}
