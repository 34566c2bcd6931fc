// The job thread: visits the slots 0..30 in turn and runs each ready job,
// one at a time, until the program ends.
#include <atomic>
#include <mutex>
#include <thread>

#include "engine/core/jobs/JobRun.h"
#include "engine/core/jobs/Jobs.h"

namespace {

// How long the thread sleeps when no slot is ready (a new job wakes it).
constexpr int kIdleWaitMs = 100;

std::mutex threadMutex;
std::thread jobThread;
std::atomic<bool> jobThreadRun{false};

void JobThreadBody() {
    for (;;) {
        bool ran = false;
        for (int slot = 0; slot <= kLastStatementSlot; ++slot) {
            if (!jobThreadRun.load()) return;
            int expected = JobSlotReady;
            if (!JobSlots[slot].State.compare_exchange_strong(expected, JobSlotRunning, std::memory_order_acquire))
                continue;
            runJob(slot);
            ran = true;
        }
        if (!ran) WaitForReadyJob(kIdleWaitMs);
    }
}

} // namespace

void startJobThread() {
    std::lock_guard lock(threadMutex);
    if (jobThreadRun.load()) return;
    if (jobThread.joinable()) jobThread.join();
    JobCancel.store(false);
    jobThreadRun.store(true);
    jobThread = std::thread(JobThreadBody);
}

void stopJobThread() {
    std::lock_guard lock(threadMutex);
    jobThreadRun.store(false);
    JobCancel.store(true);
    NotifyJobReady();
    if (jobThread.joinable()) jobThread.join();
}

bool JobThreadRunning() {
    return jobThreadRun.load();
}
