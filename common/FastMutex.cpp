#include "common/FastMutex.h"

#ifndef HA_FAST_MUTEX_IS_STD

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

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

void TFastMutex::LockContended() noexcept {
    for (int i = 0; i < kSpins; ++i) {
        CpuRelax();
        if (word_.load(std::memory_order_relaxed) == kFree && try_lock())
            return;
    }
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    const timespec sleep{sleepMs_ / 1000, (sleepMs_ % 1000) * 1000000L};
    while (!try_lock())
        syscall(SYS_futex, FutexWord(word_), FUTEX_WAIT_PRIVATE, kLocked, &sleep, nullptr, 0);
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
}

// The word is no longer read here: the mutex may already be taken and
// destroyed by another thread, and a wake-up on a stale address is harmless.
void TFastMutex::WakeOne() noexcept {
    syscall(SYS_futex, FutexWord(word_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

#endif
