#include "common/FastMutex.h"

#ifndef HA_FAST_MUTEX_IS_STD

#include "common/Futex.h"

namespace {

// A holder usually keeps the lock for a short run of statements: a few
// hundred cycles of spinning beat a sleep and a wake-up.
constexpr int kSpins = 100;

} // namespace

void TFastMutex::LockContended() noexcept {
    for (int i = 0; i < kSpins; ++i) {
        CpuRelax();
        if (word_.load(std::memory_order_relaxed) == kFree && try_lock())
            return;
    }
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    while (!try_lock())
        FutexWait(word_, kLocked, sleepMs_);
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
}

// The word is no longer read here: the mutex may already be taken and
// destroyed by another thread, and a wake-up on a stale address is harmless.
void TFastMutex::WakeOne() noexcept {
    FutexWakeOne(word_);
}

#endif
