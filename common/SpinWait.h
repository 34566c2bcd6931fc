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
// starts it over. A spin during which the thread lost its core (it was preempted:
// another task wanted the core) pays nothing even when it saw its hand-over, since
// the thread then waited for the core instead of the peer: after one, no spin for a
// pause (10 ms, doubling with each further one up to 1 s, ended by a spin that paid
// on its core). Owned by the thread that spins.
class TSpinBackoff {
public:
    static constexpr int kMaxFailures = 6;

    // False while spins are skipped (each call skips one) or paused.
    bool ShouldSpin();
    // Notes the start of the spin ShouldSpin allowed (for the preemption check).
    void Begin();
    // The spin that ShouldSpin allowed saw its hand-over (paid) or not.
    void Spun(bool paid);
    int Failures() const { return failures_; }

private:
    int failures_ = 0;
    int skip_ = 0;
    bool timed_ = false;         // Begin was called for the current spin
    long preemptedBefore_ = 0;   // the thread's involuntary switches at Begin
    long long pausedUntilNs_ = 0; // steady clock; no spins before it
    long long pauseNs_ = 0;       // the next pause after a preempted spin
};

// Whether the machine has a core for a spin that no other task waits for (the
// runnable tasks, this thread among them, at most the cores this process may use), read
// again at most every 50 ms per thread: a spin on a machine without one takes a core
// another task would run on.
bool MachineHasSpareCore();
