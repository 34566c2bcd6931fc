// The job thread: visits the slots 0..30 in turn and runs each ready job,
// one at a time, until the program ends.
#include <atomic>

#include "common/WorkerThread.h"
#include "engine/core/jobs/JobRun.h"
#include "engine/core/jobs/Jobs.h"

namespace {

// How long the thread waits when no slot is ready (a new job wakes it).
constexpr int kIdleWaitMs = 100;

TWorkerThread jobWorker;

void JobThreadBody(TWorkerRun& run) {
    for (;;) {
        bool ran = false;
        for (int slot = 0; slot <= kLastStatementSlot; ++slot) {
            if (run.StopRequested()) return;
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
    if (jobWorker.Running()) return;
    JobCancel.store(false);
    jobWorker.Start(JobThreadBody);
}

void stopJobThread() {
    jobWorker.RequestStop();
    JobCancel.store(true);
    NotifyJobReady();
    jobWorker.Stop();
}

bool JobThreadRunning() {
    return jobWorker.Running();
}
