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

// Whether a hand-off spin is worth its core: a thread spins only while spinning has
// recently paid. After f spins in a row that saw nothing it skips the next 2^f - 1 (f
// at most kMaxFailures, so at most 63 skipped) and sleeps at once instead, so on a
// machine whose cores are taken the spin gives its slice back; one spin that pays
// starts it over. Owned by the thread that spins.
class TSpinBackoff {
public:
    static constexpr int kMaxFailures = 6;

    // False while spins are skipped (each call skips one).
    bool ShouldSpin() {
        if (skip_ == 0) return true;
        --skip_;
        return false;
    }
    // The spin that ShouldSpin allowed saw its hand-over (paid) or not.
    void Spun(bool paid) {
        if (paid) {
            failures_ = 0;
            return;
        }
        if (failures_ < kMaxFailures) ++failures_;
        skip_ = (1 << failures_) - 1;
    }
    int Failures() const { return failures_; }

private:
    int failures_ = 0;
    int skip_ = 0;
};
