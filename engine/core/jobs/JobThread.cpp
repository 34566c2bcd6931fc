// The job threads, one per lane: each visits the slots 0..30 in turn and runs
// the ready jobs of its lane, one at a time, until the program ends.
#include <array>
#include <atomic>

#include "common/WorkerThread.h"
#include "engine/core/jobs/JobRun.h"
#include "engine/core/jobs/Jobs.h"

namespace {

// How long a lane waits when none of its slots is ready (a new job wakes it).
constexpr int kIdleWaitMs = 100;

std::array<TWorkerThread, JobLaneCount> laneWorkers;

// Takes the slot for the lane when it is ready and of that lane.
bool TakeSlotOfLane(int slot, int lane) {
    TJobSlot& s = JobSlots[slot];
    if (s.Lane.load(std::memory_order_relaxed) != lane) return false;
    int expected = JobSlotReady;
    if (!s.State.compare_exchange_strong(expected, JobSlotRunning, std::memory_order_acquire)) return false;
    if (s.Lane.load(std::memory_order_relaxed) == lane) return true;
    // Freed and filled for another lane between the two looks: hand it back.
    s.State.store(JobSlotReady, std::memory_order_release);
    NotifyJobReady();
    return false;
}

void LaneBody(TWorkerRun& run, int lane) {
    for (;;) {
        bool ran = false;
        for (int slot = 0; slot <= kLastStatementSlot; ++slot) {
            if (run.StopRequested()) return;
            if (!TakeSlotOfLane(slot, lane)) continue;
            runJob(slot);
            ran = true;
        }
        if (!ran) WaitForReadyJob(lane, kIdleWaitMs);
    }
}

} // namespace

void startJobThread() {
    if (JobThreadRunning()) return;
    JobCancel.store(false);
    // A lane already running refuses the second start.
    for (int lane = 0; lane < JobLaneCount; ++lane)
        laneWorkers[static_cast<std::size_t>(lane)].Start([lane](TWorkerRun& run) { LaneBody(run, lane); });
}

void stopJobThread() {
    for (TWorkerThread& worker : laneWorkers)
        worker.RequestStop();
    JobCancel.store(true);
    NotifyJobReady();
    for (TWorkerThread& worker : laneWorkers)
        worker.Stop();
}

bool JobThreadRunning() {
    for (const TWorkerThread& worker : laneWorkers)
        if (!worker.Running()) return false;
    return true;
}
