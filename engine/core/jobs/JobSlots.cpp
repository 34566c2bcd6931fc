/*
 * Moves job slots through their states with atomic steps and wakes the lanes that wait for work. A
 * writer takes a slot, fills it, notes the owner and publishes it, which sets the lane, then the
 * ready state, then the wake flags. The mutex guards only those flags, not the slots.
 */
#include "engine/core/jobs/JobSlots.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/core/Records.h"
#include "engine/core/Tables.h"

std::array<TJobSlot, kJobSlotCount> JobSlots;

namespace {
std::mutex wakeMutex;
std::condition_variable wake;
// One flag per lane, so a lane that clears its own does not swallow the wake-up of another.
std::array<bool, JobLaneCount> jobReady{};
} // namespace

int TakeJobSlot(int last) {
    for (int i = 0; i <= last && i < kJobSlotCount; ++i) {
        // Set anew for each slot, because a failed exchange overwrites it with the state it found.
        int expected = JobSlotFree;
        if (JobSlots[i].State.compare_exchange_strong(expected, JobSlotTaken)) return i;
    }
    return -1;
}

TJobLane JobLaneOf(int kind, char origin) {
    switch (static_cast<TJobKind>(kind)) {
    case TJobKind::SendSms:
        return JobLaneSms;
    case TJobKind::SetCentralSysVar:
    case TJobKind::GetCentralSysVar:
        return JobLaneCentral;
    default:
        return origin == 'C' ? JobLaneDevice : JobLaneWeb;
    }
}

void PublishJobSlot(int slot) {
    JobSlots[slot].Lane.store(JobLaneOf(JobSlots[slot].Kind, JobSlots[slot].Origin), std::memory_order_relaxed);
    JobSlots[slot].State.store(JobSlotReady, std::memory_order_release);
    NotifyJobReady();
}

void FreeJobSlot(int slot) {
    TJobSlot& s = JobSlots[slot];
    s.Owner = nullptr;
    s.OwnerIndex = -1;
    s.A = {};
    s.B = {};
    s.C = {};
    // Last, since another writer may take the slot as soon as it is free.
    s.State.store(JobSlotFree, std::memory_order_release);
}

void SetJobOwner(TJobSlot& slot, TRtObject& owner) {
    slot.Owner = &owner;
    slot.OwnerIndex = owner.Index;
    slot.Generation = TablesGeneration.load();
}

void ResetJobSlotsForNewRun() {
    for (int i = 0; i < kJobSlotCount; ++i) {
        int expected = JobSlotReady;
        // Competes with the job threads for a ready slot; whoever wins the exchange has it.
        if (JobSlots[i].State.compare_exchange_strong(expected, JobSlotTaken)) FreeJobSlot(i);
    }
}

void NotifyJobReady() {
    {
        std::lock_guard lock(wakeMutex);
        jobReady.fill(true);
    }
    wake.notify_all();
}

void WaitForReadyJob(int lane, int ms) {
    std::unique_lock lock(wakeMutex);
    bool& ready = jobReady[static_cast<std::size_t>(lane)];
    // The flag also catches a notice given before the wait began.
    wake.wait_for(lock, std::chrono::milliseconds(ms), [&ready] { return ready; });
    ready = false;
}
