#include "common/BiasedMutex.h"

#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace {

// The owner holds the lock for a run of statements: a few hundred cycles of
// spinning usually see it leave without a sleep.
constexpr int kSpins = 200;
// A closer sleeps at most this long before it looks at the flag again, in
// case the owner's wake-up came before the closer slept.
constexpr long kCloserSleepNs = 1000000;
constexpr int kMostNeeded = 65536;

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

#ifndef HA_BIASED_MUTEX_SEQ_CST
bool HeavyBarrierReady() {
    static const bool registered =
        syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    return registered;
}

void HeavyBarrier() {
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}
#else
bool HeavyBarrierReady() {
    return true;
}

// The flag and the state are sequentially consistent: no barrier needed.
void HeavyBarrier() {}
#endif

// The bias a thread owns, given up when the thread ends.
struct TOwnedBias {
    TBiasedMutex* Mutex = nullptr;
    ~TOwnedBias() {
        if (Mutex)
            Mutex->ReleaseBias();
    }
};

thread_local TOwnedBias OwnedBias;

} // namespace

bool TBiasedMutex::BiasAvailable() noexcept {
    return HeavyBarrierReady();
}

TBiasedMutex::~TBiasedMutex() {
    if (owner_.load(std::memory_order_relaxed) == ThreadFlag() && OwnedBias.Mutex == this)
        OwnedBias.Mutex = nullptr;
}

bool TBiasedMutex::try_lock() noexcept {
    if (TryBiased(ThreadFlag()))
        return true;
    if (!word_.try_lock())
        return false;
    if (state_.load(std::memory_order_relaxed) == kOpen) {
        std::atomic<int>* owner = owner_.load(std::memory_order_relaxed);
        state_.store(kClosing, std::memory_order_seq_cst);
        closings_.fetch_add(1, std::memory_order_relaxed);
        HeavyBarrier();
        if (owner->load(std::memory_order_seq_cst) != 0) {
            // The owner is inside: the way stays its own, as before.
            state_.store(kOpen, std::memory_order_seq_cst);
            word_.unlock();
            return false;
        }
        state_.store(kClosed, std::memory_order_relaxed);
        needed_ = std::min(needed_ * 2, kMostNeeded);
    }
    lastHolder_ = nullptr;
    return true;
}

void TBiasedMutex::StepBack(std::atomic<int>* me) noexcept {
    me->store(0, kFlagDown);
    if (state_.load(kStateRead) == kClosing)
        WakeCloser(me);
}

void TBiasedMutex::LockWord(bool countsForBias) noexcept {
    if (countsForBias)
        HeavyBarrierReady(); // registers once, before the word is taken
    word_.lock();
    if (state_.load(std::memory_order_relaxed) == kOpen)
        Close(); // never the owner's own way: the owner found it closed
    if (countsForBias)
        MaybeOpen(ThreadFlag());
    else
        lastHolder_ = nullptr;
}

void TBiasedMutex::Close() noexcept {
    std::atomic<int>* owner = owner_.load(std::memory_order_relaxed);
    state_.store(kClosing, std::memory_order_seq_cst);
    closings_.fetch_add(1, std::memory_order_relaxed);
    HeavyBarrier();
    const timespec sleep{0, kCloserSleepNs};
    for (int i = 0; owner->load(std::memory_order_acquire) != 0; ++i) {
        if (i < kSpins)
            CpuRelax();
        else
            syscall(SYS_futex, FutexWord(*owner), FUTEX_WAIT_PRIVATE, 1, &sleep, nullptr, 0);
    }
    state_.store(kClosed, std::memory_order_relaxed);
    needed_ = std::min(needed_ * 2, kMostNeeded);
    lastHolder_ = nullptr;
}

void TBiasedMutex::MaybeOpen(std::atomic<int>* me) noexcept {
    if (lastHolder_ != me) {
        lastHolder_ = me;
        runs_ = 0;
    }
    if (++runs_ < needed_)
        return;
    runs_ = 0;
    if (owner_.load(std::memory_order_relaxed) != me) {
        // One bias per thread, given up when the thread ends. A former owner
        // keeps its flag: it may still be on its way in and step back.
        if ((OwnedBias.Mutex != nullptr && OwnedBias.Mutex != this) || !HeavyBarrierReady())
            return;
        OwnedBias.Mutex = this;
        owner_.store(me, std::memory_order_relaxed);
    }
    // Released after the owner: a former owner that reads the state open
    // then reads the new owner and steps back.
    state_.store(kOpen, std::memory_order_seq_cst);
}

void TBiasedMutex::ReleaseBias() noexcept {
    std::atomic<int>* me = ThreadFlag();
    if (owner_.load(std::memory_order_relaxed) == me) {
        word_.lock();
        if (owner_.load(std::memory_order_relaxed) == me) {
            // The owner itself is not on its way in: no barrier.
            state_.store(kClosed, std::memory_order_seq_cst);
            owner_.store(nullptr, std::memory_order_relaxed);
        }
        lastHolder_ = nullptr;
        word_.unlock();
    }
    if (OwnedBias.Mutex == this)
        OwnedBias.Mutex = nullptr;
}

// A wake-up on a stale address is harmless.
void TBiasedMutex::WakeCloser(std::atomic<int>* flag) noexcept {
    syscall(SYS_futex, FutexWord(*flag), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
