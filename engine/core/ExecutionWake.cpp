#include "engine/core/ExecutionWake.h"

#include "common/EventWake.h"

#include <atomic>

namespace {

TEventWake wake;
std::atomic<std::uint64_t> wakeCount{0};
std::atomic<bool> sleeping{false};
std::atomic<std::uint64_t> passCount{0};

} // namespace

void OpenExecutionWake() {
    wake.Open();
}

void WakeExecutionThread() {
    wakeCount.fetch_add(1);
    if (sleeping.load()) wake.Signal();
}

std::uint64_t ExecutionWakeCount() {
    return wakeCount.load();
}

void SleepUntilExecutionWake(int timeoutMs, std::uint64_t seenCount) {
    if (!wake.IsOpen() || timeoutMs <= 0) return;
    // The mark comes before the last look at the count: a waker either sees
    // the mark and signals, or its count is seen here.
    sleeping.store(true);
    wake.Wait(wakeCount.load() == seenCount ? timeoutMs : 0);
    sleeping.store(false);
}

std::uint64_t ExecutionPassCount() {
    return passCount.load(std::memory_order_relaxed);
}

void CountExecutionPass() {
    passCount.fetch_add(1, std::memory_order_relaxed);
}
