#include "common/BusyFlag.h"

void TBusyFlag::Release() {
    busy_.store(false, std::memory_order_seq_cst);
    releases_.fetch_add(1, std::memory_order_seq_cst);
    // A waiter counts itself before it looks at the releases, so either it
    // sees this one or this sees it waiting.
    if (waiters_.load(std::memory_order_seq_cst) == 0) return;
    std::lock_guard lock(mutex_);
    released_.notify_all();
}

void TBusyFlag::WaitForRelease(unsigned seen, std::chrono::milliseconds pause) {
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    {
        std::unique_lock lock(mutex_);
        released_.wait_for(lock, pause, [&] { return Releases() != seen; });
    }
    waiters_.fetch_sub(1, std::memory_order_seq_cst);
}
