// The pieces of a spin-then-sleep wait on a Linux futex word.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

// One pause of a busy wait.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}

// Sleeps while the word holds expected, at most sleepMs (or until a wake).
inline void FutexWait(std::atomic<int>& word, int expected, int sleepMs) {
    static_assert(std::atomic<int>::is_always_lock_free && sizeof(std::atomic<int>) == sizeof(int),
                  "a futex word must be a plain int");
    const timespec sleep{sleepMs / 1000, (sleepMs % 1000) * 1000000L};
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, expected, &sleep, nullptr, 0);
}

// Wakes one thread sleeping on the word. The word is not read: a wake on a
// stale address is harmless.
inline void FutexWakeOne(std::atomic<int>& word) {
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
