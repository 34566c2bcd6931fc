/*
 * Decides whether a thread may busy-wait, from two separate signals: its own record of earlier
 * spins and the load of the machine. A spin runs through ShouldSpin, Begin, the wait itself and
 * Spun, in that order. Spun turns the outcome into a skip count and a pause, which the next
 * ShouldSpin consults. MachineHasSpareCore shares no state with the backoff object.
 */
#include "common/SpinWait.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long long kFirstPauseNs = 10'000'000;    // 10 ms
constexpr long long kLongestPauseNs = 1'000'000'000; // 1 s
constexpr long long kMachineLookNs = 50'000'000;     // 50 ms

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// How often this thread lost its core to another task so far.
long InvoluntarySwitches() {
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return usage.ru_nivcsw;
}

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask goes first: a process bound to 2 of 16 cores can spin on those 2 only.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

// The runnable tasks of the whole machine ("R" of "R/T" in /proc/loadavg), or -1.
int RunnableTasks() {
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return -1;
    text[n] = '\0';
    // "0.50 0.40 0.30 3/512 12345": the fourth field's part before '/'
    const char* p = text;
    for (int field = 0; field < 3; ++field) {
        while (*p != '\0' && *p != ' ') ++p;
        while (*p == ' ') ++p;
    }
    char* end = nullptr;
    const long runnable = std::strtol(p, &end, 10);
    return end != p && *end == '/' ? static_cast<int>(runnable) : -1;
}

} // namespace

bool TSpinBackoff::ShouldSpin() {
    timed_ = false;
    // Skips are used up before the pause is looked at, so calls made during a pause count them
    // down too.
    if (skip_ > 0) {
        --skip_;
        return false;
    }
    return pausedUntilNs_ == 0 || NowNs() >= pausedUntilNs_;
}

void TSpinBackoff::Begin() {
    timed_ = true;
    preemptedBefore_ = InvoluntarySwitches();
}

void TSpinBackoff::Spun(bool paid) {
    if (timed_ && InvoluntarySwitches() != preemptedBefore_) {
        timed_ = false;
        pauseNs_ = pauseNs_ == 0 ? kFirstPauseNs : std::min(pauseNs_ * 2, kLongestPauseNs);
        pausedUntilNs_ = NowNs() + pauseNs_;
        // A preempted spin is also booked as a failure below, so it brings both a pause and skips.
        paid = false;
    } else if (paid) {
        pauseNs_ = 0;
        pausedUntilNs_ = 0;
    }
    timed_ = false;
    if (paid) {
        failures_ = 0;
        return;
    }
    if (failures_ < kMaxFailures) ++failures_;
    // The third failure in a row gives (1 << 3) - 1 = 7 skipped calls.
    skip_ = (1 << failures_) - 1;
}

bool MachineHasSpareCore() {
    static const int cores = UsableCores();
    thread_local long long lookedAtNs = 0;
    thread_local bool spare = true;
    const long long now = NowNs();
    if (lookedAtNs != 0 && now - lookedAtNs < kMachineLookNs) return spare;
    lookedAtNs = now;
    const int runnable = RunnableTasks();
    // An unreadable load (-1) counts as spare. With 4 cores, 4 runnable tasks still pass, 5 do
    // not.
    spare = runnable < 0 || runnable <= cores; // this thread is one of them
    return spare;
}
