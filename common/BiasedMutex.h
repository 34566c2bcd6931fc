// A mutex that one thread takes without an atomic read-modify-write while no
// other thread wants it: the engine's ValueLock, which the program runner's
// thread takes once per run and the other threads only now and then.
//
// Two ways in. The word, a TFastMutex, serves every thread. The biased way
// serves one thread, the owner: it announces itself in a flag (a plain store)
// and reads the state; it is in when the state is open. A thread that takes
// the word while the biased way is open closes it: it marks the state
// revoking, makes every running thread of the process pass a full memory
// barrier (membarrier(2)), so the owner either sees the mark or is seen in
// the flag, waits until the flag is down and closes the state. The barrier
// takes microseconds, so closing is kept rare: a thread that takes the lock
// through LockBiased and finds the word free, with no other thread in
// between, a number of times in a row (doubled at every closing, up to
// 65536) opens the biased way for itself, taking the bias over from the
// owner before it. The flag is the owner thread's own, so an owner that has
// lost the bias and is still on its way in writes only its own flag; it
// reads the owner again after the state and steps back. A thread owns the
// bias of one mutex at most and gives it up when it ends.
//
// Lock order and rules are the caller's, as for any mutex: not recursive;
// lock and unlock on the same thread; destroyed only when no thread holds,
// waits for or owns the bias of it (other than the destroying thread).
// Without membarrier the biased way never opens. Under ThreadSanitizer the
// flag and the state are sequentially consistent atomics instead of the
// barrier, so the sanitizer sees the same protocol.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/FastMutex.h"

#if defined(HA_FAST_MUTEX_IS_STD)
#define HA_BIASED_MUTEX_SEQ_CST 1
#endif

class TBiasedMutex {
public:
    TBiasedMutex() noexcept = default;
    ~TBiasedMutex();
    TBiasedMutex(const TBiasedMutex&) = delete;
    TBiasedMutex& operator=(const TBiasedMutex&) = delete;

    // Any thread; the owner goes the biased way while it is open.
    void lock() noexcept {
        if (!TryBiased(ThreadFlag())) [[unlikely]]
            LockWord(false);
    }
    // lock, counting towards opening the biased way for the calling thread.
    void LockBiased() noexcept {
        if (!TryBiased(ThreadFlag())) [[unlikely]]
            LockWord(true);
    }
    bool try_lock() noexcept;
    void unlock() noexcept {
        std::atomic<int>* me = ThreadFlag();
        if (owner_.load(std::memory_order_relaxed) == me && me->load(std::memory_order_relaxed) != 0) {
            me->store(0, kFlagDown);
            if (state_.load(kStateRead) != kOpen) [[unlikely]]
                WakeCloser(me);
            return;
        }
        word_.unlock();
    }

    // The calling thread gives up its bias on this mutex, if it has it. Not
    // while holding the mutex.
    void ReleaseBias() noexcept;
    // Whether the biased way is open for the calling thread.
    bool BiasedToThisThread() const noexcept {
        return owner_.load(std::memory_order_relaxed) == ThreadFlag() &&
               state_.load(std::memory_order_acquire) == kOpen;
    }
    // How often the biased way was closed by another thread (for tests).
    unsigned Closings() const noexcept { return closings_.load(std::memory_order_relaxed); }
    // Whether the biased way can open in this process (membarrier(2) works).
    static bool BiasAvailable() noexcept;

private:
    static constexpr int kOpen = 0;
    static constexpr int kClosing = 1;
    static constexpr int kClosed = 2;
#ifdef HA_BIASED_MUTEX_SEQ_CST
    static constexpr std::memory_order kFlagUp = std::memory_order_seq_cst;
    static constexpr std::memory_order kFlagDown = std::memory_order_seq_cst;
    static constexpr std::memory_order kStateRead = std::memory_order_seq_cst;
#else
    static constexpr std::memory_order kFlagUp = std::memory_order_relaxed;
    static constexpr std::memory_order kFlagDown = std::memory_order_release;
    static constexpr std::memory_order kStateRead = std::memory_order_acquire;
#endif

    // The calling thread's flag, 1 while it is in or on its way in by the
    // biased way of the mutex whose bias it owns; its address names the thread.
    static std::atomic<int>* ThreadFlag() noexcept {
        [[gnu::tls_model("initial-exec")]] static thread_local std::atomic<int> flag{0};
        return &flag;
    }

    bool TryBiased(std::atomic<int>* me) noexcept {
        if (owner_.load(std::memory_order_relaxed) != me)
            return false;
        me->store(1, kFlagUp);
        // The store before the load, in the compiler's order; the processor's
        // order is the closer's barrier.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (state_.load(kStateRead) == kOpen && owner_.load(std::memory_order_relaxed) == me) [[likely]]
            return true;
        StepBack(me);
        return false;
    }

    void StepBack(std::atomic<int>* me) noexcept;
    void LockWord(bool countsForBias) noexcept;
    // With the word held: closes the biased way and waits for the owner to leave.
    void Close() noexcept;
    // With the word held: counts the caller's run and opens the way for it.
    void MaybeOpen(std::atomic<int>* me) noexcept;
    static void WakeCloser(std::atomic<int>* flag) noexcept;

    // The owner's side, on a line of its own: the owner's flag, changed only
    // under the word.
    alignas(64) std::atomic<std::atomic<int>*> owner_{nullptr};
    std::atomic<int> state_{kClosed};

    // The word's side.
    alignas(64) TFastMutex word_;
    std::atomic<unsigned> closings_{0};
    const void* lastHolder_ = nullptr; // under the word
    int runs_ = 0;                     // under the word: LockBiased runs of lastHolder_
    int needed_ = 64;                  // under the word
};
