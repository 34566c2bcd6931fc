#include "engine/core/MainLoopWake.h"

#include "engine/core/EngineFlags.h"
#include "engine/core/Queues.h"

#include <atomic>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

std::atomic<int> wakeFd{-1};
std::atomic<bool> idleWait{false};

} // namespace

void OpenMainLoopWake() {
    if (wakeFd.load() >= 0) return;
    wakeFd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
}

void WakeMainLoop() {
    const int fd = wakeFd.load();
    if (fd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

void WaitMainLoopWake(int timeoutMs) {
    const int fd = wakeFd.load();
    if (fd < 0) {
        poll(nullptr, 0, timeoutMs);
        return;
    }
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, timeoutMs) > 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
    }
}

void WaitMainLoopIdle(int timeoutMs) {
    idleWait.store(true);
    // Work that came up just before the mark was set is not missed.
    if (!OutputQueue.Empty() || InterfaceListRequested.load() || InterfaceRestarted.load() != 0)
        timeoutMs = 0;
    WaitMainLoopWake(timeoutMs);
    idleWait.store(false);
}

void WakeMainLoopForWork() {
    if (!idleWait.load()) return;
    if (!OutputQueue.Empty() || InterfaceListRequested.load() || InterfaceRestarted.load() != 0 ||
        QuitRequested.load())
        WakeMainLoop();
}
