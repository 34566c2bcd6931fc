#include "common/FastMutex.h"

#ifndef HA_FAST_MUTEX_IS_STD

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A holder usually keeps the lock for a short run of statements: a few
// hundred cycles of spinning beat a sleep and a wake-up.
constexpr int kSpins = 100;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}

int* FutexWord(std::atomic<int>& word) {
    return reinterpret_cast<int*>(&word);
}

} // namespace

void TFastMutex::LockContended(int seen) noexcept {
    for (int i = 0; i < kSpins && seen != kWaiters; ++i) {
        if (seen == kFree) {
            if (word_.compare_exchange_weak(seen, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
                return;
            continue;
        }
        CpuRelax();
        seen = word_.load(std::memory_order_relaxed);
    }
    // From here on the word says 2 while this thread waits, so the holder's
    // unlock wakes a sleeper. Taking the lock this way leaves it at 2: at
    // worst one wake-up finds nobody.
    while (word_.exchange(kWaiters, std::memory_order_acquire) != kFree)
        syscall(SYS_futex, FutexWord(word_), FUTEX_WAIT_PRIVATE, kWaiters, nullptr, nullptr, 0);
}

// The word is no longer read here: the mutex may already be taken and
// destroyed by another thread, and a wake-up on a stale address is harmless.
void TFastMutex::WakeOne() noexcept {
    syscall(SYS_futex, FutexWord(word_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

#endif
