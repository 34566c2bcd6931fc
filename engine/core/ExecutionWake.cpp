#include "engine/core/ExecutionWake.h"

#include <atomic>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

std::atomic<int> wakeFd{-1};
std::atomic<std::uint64_t> wakeCount{0};
std::atomic<bool> sleeping{false};
std::atomic<std::uint64_t> passCount{0};

} // namespace

void OpenExecutionWake() {
    if (wakeFd.load() >= 0) return;
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    int none = -1;
    if (!wakeFd.compare_exchange_strong(none, fd) && fd >= 0) close(fd);
}

void WakeExecutionThread() {
    wakeCount.fetch_add(1);
    if (!sleeping.load()) return;
    const int fd = wakeFd.load();
    if (fd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

std::uint64_t ExecutionWakeCount() {
    return wakeCount.load();
}

void SleepUntilExecutionWake(int timeoutMs, std::uint64_t seenCount) {
    const int fd = wakeFd.load();
    if (fd < 0 || timeoutMs <= 0) return;
    // The mark comes before the last look at the count: a waker either sees
    // the mark and writes, or its count is seen here.
    sleeping.store(true);
    if (wakeCount.load() == seenCount) {
        pollfd waiting{fd, POLLIN, 0};
        poll(&waiting, 1, timeoutMs);
    }
    sleeping.store(false);
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
}

std::uint64_t ExecutionPassCount() {
    return passCount.load(std::memory_order_relaxed);
}

void CountExecutionPass() {
    passCount.fetch_add(1, std::memory_order_relaxed);
}
