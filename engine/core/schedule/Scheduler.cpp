/*
 * Runs the scheduler step of a cycle. The timer bits are computed first, then the work due for
 * them is done or queued, and the program queue is drained last, so that programs queued on the
 * way can run in the same cycle. An early cycle takes a shorter path: it sets the bits and drains
 * the queue. ValueLock covers the ChangedList fields and is released before programs run.
 */
#include "engine/core/schedule/Scheduler.h"

#include <mutex>
#include <thread>

#include "engine/core/schedule/CycleIdle.h"
#include "engine/core/DateTime.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/Queues.h"
#include "engine/core/output/VisuQueues.h"
#include "engine/core/devices/PeriodicDeviceJobs.h"
#include "engine/core/reports/CounterStatistics.h"
#include "engine/core/Tables.h"
#include "engine/core/schedule/TimeTableFiles.h"
#include "engine/core/schedule/TimerBits.h"
#include "engine/core/values/ValueSetter.h"

namespace {

void RunPeriodicDeviceJobs() {
    const int bits = TimerBits.load(std::memory_order_relaxed);
    for (int i = 0; i <= PeriodicDeviceJobLast && i < PeriodicDeviceJobCapacity; ++i) {
        const TPeriodicDeviceJob& job = PeriodicDeviceJobs[static_cast<std::size_t>(i)];
        if (job.JobObject != nullptr && (bits & job.TimerMask) == job.TimerMask)
            RunPeriodicDeviceJob(job);
    }
}

// From here to the cycle's output building, a change from another thread
// waits for the next cycle's programs (ExecQueue.h).
void BeginCyclePrograms() {
    std::lock_guard lock(ValueLock);
    ChangedList.ProgramsRunning = true;
    ChangedList.ProgramThread = std::this_thread::get_id();
}

} // namespace

bool ClientPushesWaiting() {
    // Without a client, pending pushes do not count as waiting.
    if (EngineServices().VisuClientCount() <= 0) return false;
    return VisibilityChangesPending() || VisuTextsPending() || DeviceStatusChanged.load();
}

bool SetWaiting() {
    if (!InputQueue.Empty()) return true;
    std::lock_guard lock(ValueLock);
    return ChangedList.Last >= 0;
}

bool EarlyCyclesAllowed() {
    // The bits are compared for equality: an object that asks for further bits too does not run
    // every cycle and so blocks no early one.
    for (const TEventBits& pair : EventBitList)
        if (pair.Object != nullptr && pair.Bits == TimerBit::Cycle && pair.Object->AS != 0) return false;
    return true;
}

void RunEarlyCyclePrograms(const TRunProgram& run) {
    TimerBits.store(TimerBit::Cycle, std::memory_order_relaxed);
    BeginCyclePrograms();
    RunQueuedPrograms(run);
}

void RunSchedulerCycle(const TRunProgram& run, TLoopState* loop) {
    // The second this cycle runs for: in the loop, clocked where the cycle began.
    const std::int64_t second = loop != nullptr ? loop->CycleSecond : NowLocal();
    const int timeOfDay = static_cast<int>(FloorMod(second, SecondsPerDay));
    const bool tickDue = AlignTick5s(timeOfDay);
    ComputeTimerBits(timeOfDay);
    const int bits = TimerBits.load(std::memory_order_relaxed);
    TEngineServices& services = EngineServices();

    BeginCyclePrograms();
    RunTimerPrograms();

    const bool fiveSeconds = (bits & TimerBit::FiveSeconds) != 0;
    const bool minute = (bits & TimerBit::Minute) != 0;
    // Changed files are reloaded before the switch points run, so that their new entries can
    // already apply at this tick.
    if (fiveSeconds && TimeTableFilesChanged.load() != 0) ReloadChangedTimeTableFiles();
    if (tickDue || minute) RunObjectSwitchPoints(tickDue, minute);
    if (tickDue) {
        RunMacroTimes();
        RunPresenceSimulation();
    }
    if (fiveSeconds) {
        RunPeriodicDeviceJobs();
        services.StartMailThreadIfQueued();
    }
    if (minute) services.SignOffSilentApps();

    // This pass queues programs whose wait is over, so it has to come before the queue is drained.
    RunObjectTimers(loop);
    RunQueuedPrograms(run);
    // The flag tells whether the tick has caught up with the cycle's second: at time of day 3663,
    // Tick has to be 3660.
    if (loop != nullptr)
        NoteSchedulerCycle(*loop, SchedulerClock.Tick == timeOfDay - timeOfDay % 5, SchedulerCycleMs);
}

void RunTimerPrograms() {
    const int bits = TimerBits.load(std::memory_order_relaxed);
    for (const TEventBits& pair : EventBitList) {
        // All of the pair's bits must be set: 0x5 is not due when TimerBits is 0x1. Bits of 0
        // would pass that test in every cycle and are therefore skipped.
        if (pair.Object == nullptr || pair.Bits == 0 || (bits & pair.Bits) != pair.Bits) continue;
        if (pair.Object->AS != 0) QueueObjectProgram(pair.Object->Index, 1);
    }
}

void RunQueuedPrograms(const TRunProgram& run) {
    if (!DrainExecQueue()) return;
    for (int index : ExecQueue.RunList) {
        TRtObject* object = ObjectAt(index);
        if (object == nullptr) continue;
        // CurrentProgram must name the object before its program runs; it is cleared once, after
        // the last one.
        CurrentProgram.store(object);
        run(*object);
    }
    CurrentProgram.store(nullptr);
}
