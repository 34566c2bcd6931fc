#include "common/ChildReaper.h"


#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

int OpenProcessFd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    return static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

// True when the child has exited and is collected now (or is no child of ours).
bool Collect(pid_t pid) {
    pid_t done = 0;
    do
        done = waitpid(pid, nullptr, WNOHANG);
    while (done < 0 && errno == EINTR);
    return done == pid || (done < 0 && errno == ECHILD);
}

// How long the worker waits when a child has no descriptor to wait on (a
// kernel without them): it looks again after this time.
constexpr int kLookAgainMs = 1000;

} // namespace

TChildReaper::TChildReaper() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TChildReaper::~TChildReaper() {
    Stop();
    if (wakeFd_ >= 0) close(wakeFd_);
}

TChildReaper& TChildReaper::Shared() {
    static TChildReaper reaper;
    return reaper;
}

void TChildReaper::Signal() {
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0) [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

void TChildReaper::Adopt(pid_t pid) {
    if (pid <= 0) return;
    {
        std::lock_guard lock(mutex_);
        children_.push_back({pid, OpenProcessFd(pid)});
    }
    if (!worker_.Running()) worker_.Start([this](TWorkerRun& run) { Run(run); }, [this] { Signal(); });
    Signal();
}

void TChildReaper::CollectExited() {
    std::lock_guard lock(mutex_);
    std::erase_if(children_, [](const Child& child) {
        if (!Collect(child.Pid)) return false;
        if (child.Fd >= 0) close(child.Fd);
        return true;
    });
}

// Only this thread closes descriptors while it runs, so none is closed while
// polled.
void TChildReaper::Run(TWorkerRun& run) {
    std::vector<pollfd> watched;
    while (!run.StopRequested()) {
        CollectExited();
        watched.clear();
        bool blind = false;
        {
            std::lock_guard lock(mutex_);
            for (const Child& child : children_) {
                if (child.Fd >= 0)
                    watched.push_back({child.Fd, POLLIN, 0});
                else
                    blind = true;
            }
        }
        watched.push_back({wakeFd_, POLLIN, 0});
        if (wakeFd_ < 0) blind = true;
        if (poll(watched.data(), watched.size(), blind ? kLookAgainMs : -1) > 0 && watched.back().revents) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
        }
    }
}

void TChildReaper::Stop() {
    worker_.Stop();
    CollectExited();
    std::lock_guard lock(mutex_);
    for (const Child& child : children_)
        if (child.Fd >= 0) close(child.Fd);
    children_.clear();
}

std::size_t TChildReaper::Pending() const {
    std::lock_guard lock(mutex_);
    return children_.size();
}
