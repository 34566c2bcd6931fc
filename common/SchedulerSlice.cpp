#include "common/SchedulerSlice.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <cstdint>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kResetOnFork = 0x01; // SCHED_FLAG_RESET_ON_FORK

// The kernel's struct sched_attr (first version); glibc declares it only from 2.41 on.
struct SchedAttr {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime; // the slice, in ns, for the fair policies
    std::uint64_t deadline;
    std::uint64_t period;
};

bool ReadAttr(int tid, SchedAttr& attr) {
    attr = SchedAttr{};
#ifdef SYS_sched_getattr
    return ::syscall(SYS_sched_getattr, tid, &attr, sizeof attr, 0) == 0;
#else
    (void)tid;
    return false;
#endif
}

} // namespace

bool AskSchedulerSlice(std::chrono::microseconds slice) {
#ifdef SYS_sched_setattr
    SchedAttr attr;
    if (!ReadAttr(0, attr)) return false;
    // Only the fair policies have slices; a real-time or deadline thread stays as it is.
    if (attr.policy != SCHED_OTHER && attr.policy != SCHED_BATCH) return false;
    attr.size = sizeof attr;
    // Threads it starts get the default slice again (and a nice value below 0 back
    // at 0): the short slice stays with the threads that ask for it.
    attr.flags = kResetOnFork;
    attr.nice = ::getpriority(PRIO_PROCESS, 0); // this thread's (Linux: per thread)
    attr.runtime = static_cast<std::uint64_t>(std::chrono::nanoseconds(slice).count());
    attr.deadline = attr.period = 0;
    const int saved = errno;
    if (::syscall(SYS_sched_setattr, 0, &attr, 0) == 0) {
        // Kernels before per-task slices ignore the runtime of a fair thread and
        // report none.
        return SchedulerSliceOf(0) > std::chrono::microseconds::zero();
    }
    errno = saved; // EINVAL, E2BIG, ENOSYS, EPERM: the thread keeps its slice
#else
    (void)slice;
#endif
    return false;
}

std::chrono::microseconds SchedulerSliceOf(int tid) {
    SchedAttr attr;
    if (!ReadAttr(tid, attr) || (attr.policy != SCHED_OTHER && attr.policy != SCHED_BATCH)) return {};
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(attr.runtime));
}

bool ShortSliceWanted() {
    const char* text = std::getenv("DRAVIX_RPC_SHORT_SLICE");
    return text == nullptr || std::string_view(text) != "0";
}
