/*
 * Waits for a socket in short polls, looking at the cancel flag and the deadline anew before each
 * one.
 */
#include "engine/net/NetWait.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <poll.h>

namespace net {

namespace {
// Longest single poll, so a stop request is seen soon.
constexpr int kSliceMs = 200;
} // namespace

TWaitResult WaitSocket(int fd, bool read, Clock::time_point deadline, const TCancelFlag* cancel) {
    for (;;) {
        if (cancel && cancel->load()) return TWaitResult::Timeout;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return TWaitResult::Timeout;
        pollfd p{fd, static_cast<short>(read ? POLLIN : POLLOUT), 0};
        // With 450 ms left the polls last 200, 200 and about 50 ms.
        const int n = ::poll(&p, 1, static_cast<int>(left < kSliceMs ? left : kSliceMs));
        if (n > 0) return TWaitResult::Ready;
        // EINTR only means that a signal cut the poll short.
        if (n < 0 && errno != EINTR) return TWaitResult::Error;
    }
}

} // namespace net
