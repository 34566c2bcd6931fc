// A mutex that one thread, its owner, takes and releases with plain loads
// and stores while no other thread wants it. The engine's program runner
// holds the value lock once per pass of a loop, and the atomic
// read-modify-write of an ordinary lock was a quarter of that pass.
//
// Other threads take an inner TFastMutex. The first of them to come while
// the owner has the bias revokes it: it sets the revoked flag, makes every
// thread of the process pass a full memory barrier (membarrier(2)) and waits
// until the owner is out of its hold. After the barrier the owner either
// sees the flag before it enters or its entry is visible to the waiter. While
// the bias is revoked the owner takes the inner mutex like everyone else; after
// kQuietLocks of its own locks with no other thread's in between it restores
// the bias, so a thread that locks now and then costs one barrier each time.
//
// A thread becomes the owner with ClaimBias() while there is none and the
// kernel offers the barrier; ReleaseBias() ends that. Neither may be called
// while the thread holds the mutex. Without an owner the mutex is its inner
// one and a flag check.
//
// Under ThreadSanitizer, which does not know the barrier, it is the inner
// mutex alone (there a std::mutex) and the bias calls do nothing.
#pragma once

#include "common/FastMutex.h"

#ifdef HA_FAST_MUTEX_IS_STD

class TBiasedMutex {
public:
    static constexpr unsigned kQuietLocks = 1024;

    constexpr TBiasedMutex() noexcept = default;
    TBiasedMutex(const TBiasedMutex&) = delete;
    TBiasedMutex& operator=(const TBiasedMutex&) = delete;

    void lock() { inner_.lock(); }
    bool try_lock() { return inner_.try_lock(); }
    void unlock() { inner_.unlock(); }
    bool LockTellingBias() {
        inner_.lock();
        return false;
    }
    void UnlockBiased() { inner_.unlock(); }

    bool ClaimBias() noexcept { return false; }
    void ReleaseBias() noexcept {}
    bool Biased() const noexcept { return false; }

private:
    TFastMutex inner_;
};

#else

#include <atomic>
#include <cassert>

// The mutex whose bias the thread owns (a thread owns one at most).
extern __thread const void* BiasedMutexOwned __attribute__((tls_model("initial-exec")));

class TBiasedMutex {
public:
    static constexpr unsigned kQuietLocks = 1024;

    constexpr TBiasedMutex() noexcept = default;
    TBiasedMutex(const TBiasedMutex&) = delete;
    TBiasedMutex& operator=(const TBiasedMutex&) = delete;

    void lock() noexcept { LockTellingBias(); }
    bool try_lock() noexcept;
    void unlock() noexcept {
        if (IsOwner() && !ownerInner_) [[likely]] {
            UnlockBiased();
            return;
        }
        if (IsOwner())
            ownerInner_ = false;
        inner_.unlock();
    }
    // lock() for a holder that keeps the answer: true when the owner took
    // the mutex under its bias, to be released with UnlockBiased(); false
    // for a hold that unlock() releases.
    bool LockTellingBias() noexcept {
        if (IsOwner()) [[likely]] {
            if (TryOwnerFast()) [[likely]]
                return true;
            OwnerLockSlow();
        } else {
            ForeignLock();
        }
        return false;
    }
    void UnlockBiased() noexcept {
        ownerIn_.store(0, std::memory_order_release);
        WakeSleeper();
    }

    // True when the calling thread owns the bias afterwards.
    bool ClaimBias() noexcept;
    // The owner gives the bias up; other threads: nothing.
    void ReleaseBias() noexcept;
    // The owner takes the mutex without the inner one at present.
    bool Biased() const noexcept {
        return owned_.load(std::memory_order_relaxed) && !revoked_.load(std::memory_order_relaxed);
    }

private:
    bool IsOwner() const noexcept { return BiasedMutexOwned == this; }
    // The owner's hold without the inner mutex, while the bias stands.
    bool TryOwnerFast() noexcept {
        // The owner never nests its hold (it would be released by the inner unlock).
        assert(ownerIn_.load(std::memory_order_relaxed) == 0 && !ownerInner_ && "the bias owner nests its lock");
        ownerIn_.store(1, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (!revoked_.load(std::memory_order_acquire)) [[likely]]
            return true;
        ownerIn_.store(0, std::memory_order_release);
        WakeSleeper();
        return false;
    }
    // After ownerIn_ went to 0: wakes the revoker if it sleeps on it.
    void WakeSleeper() noexcept {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (revokerSleeps_.load(std::memory_order_relaxed)) [[unlikely]]
            WakeRevoker();
    }
    void OwnerLockSlow() noexcept;
    void ForeignLock() noexcept;
    // Under the inner mutex: revokes the bias if it stands; and then waits
    // for the owner to leave its hold.
    void Revoke() noexcept;
    void RevokeAndWait() noexcept;
    void WakeRevoker() noexcept;

    TFastMutex inner_;
    // A thread owns the bias; changed only under inner_.
    std::atomic<bool> owned_{false};
    // 1 while the owner holds without inner_ (or tries to); the futex word a
    // revoker sleeps on.
    std::atomic<int> ownerIn_{0};
    // 0 while the bias stands. Set by other threads and cleared by the owner,
    // both under inner_; the owner's fast path reads it without.
    std::atomic<int> revoked_{1};
    // 1 while a revoker sleeps on ownerIn_ (set under inner_).
    std::atomic<int> revokerSleeps_{0};
    // The owner's own: it holds through inner_ at present.
    bool ownerInner_ = false;
    // Under inner_: other threads' locks, and the owner's count of its own
    // slow locks since it last saw that number change.
    unsigned foreignLocks_ = 0;
    unsigned seenForeign_ = 0;
    unsigned quiet_ = 0;
    bool barrierFailed_ = false;
};

#endif

// The calling thread's claim on a mutex's bias for its own lifetime.
class TBiasClaim {
public:
    explicit TBiasClaim(TBiasedMutex& mutex) noexcept : mutex_(mutex) { mutex_.ClaimBias(); }
    ~TBiasClaim() { mutex_.ReleaseBias(); }
    TBiasClaim(const TBiasClaim&) = delete;
    TBiasClaim& operator=(const TBiasClaim&) = delete;

private:
    TBiasedMutex& mutex_;
};
