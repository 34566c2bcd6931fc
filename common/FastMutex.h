// A mutex whose uncontended lock and unlock are one atomic instruction each,
// inline. A Linux futex word with three states: 0 free, 1 locked, 2 locked
// with (possibly) sleeping waiters. A contended lock spins briefly, then
// marks the word 2 and sleeps on it; unlock wakes one sleeper only when the
// word was 2. Not recursive; lock and unlock on the same thread.
//
// Under ThreadSanitizer it is a std::mutex, which the sanitizer understands.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define HA_FAST_MUTEX_IS_STD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HA_FAST_MUTEX_IS_STD 1
#endif
#endif

#ifdef HA_FAST_MUTEX_IS_STD

#include <mutex>

class TFastMutex {
public:
    constexpr TFastMutex() noexcept = default;
    TFastMutex(const TFastMutex&) = delete;
    TFastMutex& operator=(const TFastMutex&) = delete;

    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

#else

#include <atomic>

class TFastMutex {
public:
    constexpr TFastMutex() noexcept = default;
    TFastMutex(const TFastMutex&) = delete;
    TFastMutex& operator=(const TFastMutex&) = delete;

    void lock() noexcept {
        int seen = kFree;
        if (word_.compare_exchange_strong(seen, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
            [[likely]]
            return;
        LockContended(seen);
    }
    bool try_lock() noexcept {
        int seen = kFree;
        return word_.compare_exchange_strong(seen, kLocked, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void unlock() noexcept {
        if (word_.exchange(kFree, std::memory_order_release) == kWaiters) [[unlikely]]
            WakeOne();
    }

private:
    static constexpr int kFree = 0;
    static constexpr int kLocked = 1;
    static constexpr int kWaiters = 2;

    void LockContended(int seen) noexcept;
    void WakeOne() noexcept;

    std::atomic<int> word_{kFree};
    static_assert(std::atomic<int>::is_always_lock_free && sizeof(std::atomic<int>) == sizeof(int),
                  "the futex word must be a plain int");
};

#endif
