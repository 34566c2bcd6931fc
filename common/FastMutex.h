// A mutex whose uncontended lock is one atomic instruction and whose unlock
// is a plain store, both inline. A Linux futex word, 0 free and 1 locked,
// and a count of the threads that sleep on it. A contended lock spins
// briefly, then counts itself in and sleeps on the word; unlock wakes one
// sleeper when it sees the count above 0. Since unlock has no fence, it can
// read the count before a new sleeper's increment is visible: that sleeper
// then wakes at the next unlock or after its sleep bound (kSleepMs unless
// given) at the latest, and tries again. Not recursive; lock and unlock on the same thread. Unlock reads the
// count after the release: a mutex is destroyed only once no thread is
// inside unlock (a global, or after its users were joined).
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
    static constexpr int kSleepMs = 1;

    constexpr TFastMutex() noexcept = default;
    explicit TFastMutex(int /*sleepMs*/) noexcept {}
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
    // The longest a sleeper waits, by default, for an unlock whose wake-up it
    // missed.
    static constexpr int kSleepMs = 1;

    constexpr TFastMutex() noexcept = default;
    explicit constexpr TFastMutex(int sleepMs) noexcept : sleepMs_(sleepMs) {}
    TFastMutex(const TFastMutex&) = delete;
    TFastMutex& operator=(const TFastMutex&) = delete;

    void lock() noexcept {
        if (!try_lock()) [[unlikely]]
            LockContended();
    }
    bool try_lock() noexcept {
        int seen = kFree;
        return word_.compare_exchange_strong(seen, kLocked, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void unlock() noexcept {
        word_.store(kFree, std::memory_order_release);
        if (sleepers_.load(std::memory_order_relaxed) != 0) [[unlikely]]
            WakeOne();
    }

private:
    static constexpr int kFree = 0;
    static constexpr int kLocked = 1;

    void LockContended() noexcept;
    void WakeOne() noexcept;

    std::atomic<int> word_{kFree};
    std::atomic<int> sleepers_{0};
    int sleepMs_ = kSleepMs;
    static_assert(std::atomic<int>::is_always_lock_free && sizeof(std::atomic<int>) == sizeof(int),
                  "the futex word must be a plain int");
};

#endif
