#pragma once
// Waiting on a socket with a time limit that a stop request can cut short.

#include "common/BrokenPipes.h"

#include <atomic>
#include <chrono>

namespace net {

using Clock = std::chrono::steady_clock;

// Once set, every wait of the requests that were given it ends at once.
using TCancelFlag = std::atomic<bool>;

enum class TWaitResult { Ready, Timeout, Error };

// Waits until the socket is readable (read) or writable (!read), until the
// deadline or until cancel is set (Timeout). A hang-up or error state counts
// as Ready, so the next read or write reports it.
TWaitResult WaitSocket(int fd, bool read, Clock::time_point deadline, const TCancelFlag* cancel);

} // namespace net
