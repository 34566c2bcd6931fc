#include "common/BiasedMutex.h"

#ifndef HA_FAST_MUTEX_IS_STD

#include <linux/membarrier.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "common/Futex.h"

#include <cstdlib>
#include <mutex>

__thread const void* BiasedMutexOwned __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

// The owner holds for a short run of statements: spinning that long beats a
// sleep and a wake-up.
constexpr int kSpins = 200;

long Membarrier(int command) {
    return syscall(SYS_membarrier, command, 0, 0);
}

// Registers the process for expedited barriers once; false where the kernel
// (or a sandbox's filter) offers none.
bool BarrierAvailable() {
    static const bool available = [] {
        const long commands = Membarrier(MEMBARRIER_CMD_QUERY);
        return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
               Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
    }();
    return available;
}

// The barrier when membarrier(2) refuses: taking write access from a page the
// process has just written makes the kernel flush that page from the TLB of
// every CPU that runs a thread of the process, by an interrupt that each of
// them takes as a full barrier. Called under the mutex's inner lock; the page
// is shared by all mutexes, so a mutex of its own guards it.
bool FallbackBarrier() {
    static TFastMutex pageLock;
    static void* const page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return false;
    std::lock_guard lock(pageLock);
    if (mprotect(page, 4096, PROT_READ | PROT_WRITE) != 0) return false;
    std::atomic_ref<char>(*static_cast<char*>(page)).fetch_add(1);
    return mprotect(page, 4096, PROT_READ) == 0;
}

// Every running thread of the process passes a full barrier. False when the
// system call refused: the barrier then came from FallbackBarrier.
bool ProcessBarrier() {
    if (Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) [[likely]]
        return true;
    // The revocation that met the refusal must not read the owner's hold
    // without a barrier between: it gets the fallback one at once.
    if (!FallbackBarrier())
        std::abort(); // no way to order the owner's hold: nothing safe is left
    return false;
}

} // namespace

bool TBiasedMutex::try_lock() noexcept {
    if (IsOwner()) {
        if (TryOwnerFast())
            return true;
        if (!inner_.try_lock())
            return false;
        ownerInner_ = true;
        return true;
    }
    if (!inner_.try_lock())
        return false;
    Revoke();
    if (ownerIn_.load(std::memory_order_acquire) != 0) {
        // A try does not wait for the owner's hold.
        inner_.unlock();
        return false;
    }
    ++foreignLocks_;
    return true;
}

void TBiasedMutex::OwnerLockSlow() noexcept {
    inner_.lock();
    ownerInner_ = true;
    if (foreignLocks_ != seenForeign_) {
        seenForeign_ = foreignLocks_;
        quiet_ = 0;
    } else if (++quiet_ >= kQuietLocks && !barrierFailed_) {
        quiet_ = 0;
        revoked_.store(0, std::memory_order_relaxed);
    }
}

void TBiasedMutex::ForeignLock() noexcept {
    inner_.lock();
    RevokeAndWait();
    ++foreignLocks_;
}

void TBiasedMutex::Revoke() noexcept {
    if (revoked_.load(std::memory_order_relaxed))
        return;
    revoked_.store(1, std::memory_order_relaxed);
    // A barrier refused after the registration took is not expected; should
    // it happen, the fallback barrier stands in and the bias does not come back.
    if (!ProcessBarrier())
        barrierFailed_ = true;
}

void TBiasedMutex::RevokeAndWait() noexcept {
    Revoke();
    for (int i = 0; i < kSpins; ++i) {
        if (ownerIn_.load(std::memory_order_acquire) == 0)
            return;
        CpuRelax();
    }
    // The flag goes out with a barrier as the revocation did: the owner
    // either sees it after clearing ownerIn_, or its clearing is visible to
    // the futex's check. The sleep bound only guards a refused barrier.
    revokerSleeps_.store(1, std::memory_order_relaxed);
    if (!ProcessBarrier())
        barrierFailed_ = true;
    while (ownerIn_.load(std::memory_order_acquire) != 0)
        FutexWait(ownerIn_, 1, 1);
    revokerSleeps_.store(0, std::memory_order_relaxed);
}

void TBiasedMutex::WakeRevoker() noexcept {
    FutexWakeOne(ownerIn_);
}

bool TBiasedMutex::ClaimBias() noexcept {
    if (IsOwner())
        return true;
    if (BiasedMutexOwned != nullptr || !BarrierAvailable())
        return false;
    inner_.lock();
    const bool claimed = !owned_.load(std::memory_order_relaxed);
    if (claimed) {
        owned_.store(true, std::memory_order_relaxed);
        BiasedMutexOwned = this;
        ownerInner_ = false;
        seenForeign_ = foreignLocks_;
        quiet_ = 0;
    }
    inner_.unlock();
    return claimed;
}

void TBiasedMutex::ReleaseBias() noexcept {
    if (!IsOwner())
        return;
    inner_.lock();
    revoked_.store(1, std::memory_order_relaxed);
    owned_.store(false, std::memory_order_relaxed);
    BiasedMutexOwned = nullptr;
    inner_.unlock();
}

#endif
