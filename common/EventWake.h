// A wake-up that one thread waits on and any thread, or a signal handler,
// gives: an event descriptor. Constant-initialised, so it may be used from
// any static context.
#pragma once

#include <atomic>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

class TEventWake {
public:
    constexpr TEventWake() = default;
    TEventWake(const TEventWake&) = delete;
    TEventWake& operator=(const TEventWake&) = delete;

    // Creates the descriptor unless there is one; call before the first wait.
    void Open() {
        if (fd_.load() >= 0) return;
        const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        int none = -1;
        if (!fd_.compare_exchange_strong(none, fd) && fd >= 0) close(fd);
    }
    bool IsOpen() const { return fd_.load() >= 0; }

    // Never blocks; safe from a signal handler. Nothing happens before Open.
    void Signal() {
        const int fd = fd_.load();
        if (fd < 0) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
    }

    // Waits up to timeoutMs for a signal and consumes every signal given so
    // far; returns at once when not open.
    void Wait(int timeoutMs) {
        const int fd = fd_.load();
        if (fd < 0) return;
        pollfd waiting{fd, POLLIN, 0};
        poll(&waiting, 1, timeoutMs);
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
    }

private:
    std::atomic<int> fd_{-1};
};
