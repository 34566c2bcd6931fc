#include "engine/core/schedule/Scheduler.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/schedule/CycleIdle.h"
#include "engine/core/DateTime.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/EngineSteps.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/ExecutionWake.h"
#include "engine/core/MainLoopWake.h"
#include "engine/core/Queues.h"
#include "engine/core/output/VisuQueues.h"
#include "engine/core/devices/PeriodicDeviceJobs.h"
#include "engine/core/Tables.h"
#include "engine/core/schedule/TimeTableFiles.h"
#include "engine/core/schedule/TimerBits.h"
#include "engine/core/values/ValueSetter.h"

namespace {

void RunPeriodicDeviceJobs(const TEngineSteps& services) {
    if (!services.RunPeriodicDeviceJob) return;
    const int bits = TimerBits.load(std::memory_order_relaxed);
    for (int i = 0; i <= PeriodicDeviceJobLast && i < PeriodicDeviceJobCapacity; ++i) {
        const TPeriodicDeviceJob& job = PeriodicDeviceJobs[static_cast<std::size_t>(i)];
        if (job.JobObject != nullptr && (bits & job.TimerMask) == job.TimerMask)
            services.RunPeriodicDeviceJob(job);
    }
}

// A set waits for its cycle: an input entry, or a value set directly from
// another thread.
bool SetWaiting() {
    if (!InputQueue.Empty()) return true;
    std::lock_guard lock(ValueLock);
    return ChangedList.Last >= 0;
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
    const TEngineSteps& steps = EngineSteps();
    if (!steps.VisuClientCount || steps.VisuClientCount() <= 0) return false;
    return VisibilityChangesPending() || VisuTextsPending() || DeviceStatusChanged.load();
}

void RunEarlyCycle() {
    TEngineSteps& steps = EngineSteps();
    steps.ProcessInputQueue();
    TimerBits.store(TimerBit::Cycle, std::memory_order_relaxed);
    BeginCyclePrograms();
    RunTimerPrograms();
    RunQueuedPrograms();
    steps.BuildOutputCommands();
    WakeMainLoopForWork(ClientPushesWaiting());
}

void PaceSchedulerCycle() {
    const int shortest = SchedulerCycleMs;
    if (!InExecutionLoop()) {
        if (StopExecution.load()) return; // the step after the last cycle: nothing to pace
        const std::int64_t elapsed = ElapsedMs(SchedulerClock.CycleStartMs);
        if (elapsed < shortest) std::this_thread::sleep_for(std::chrono::milliseconds(shortest - elapsed));
        return;
    }
    // The loop's input, programs and output ran just before.
    std::int64_t lastCycleEnd = TickMs();
    // The wake count before the last early cycle: another one only for a set
    // that came since, not for changes the output queue had no room for.
    std::optional<std::uint64_t> earlyCycleWakes;
    // The wake count is read before the look for a set, so a set that comes
    // after the look ends the sleep.
    for (;;) {
        const std::uint64_t seen = ExecutionWakeCount();
        if (StopExecution.load()) return; // the last cycle runs at once
        const bool setWaiting = seen != earlyCycleWakes && SetWaiting();
        const std::int64_t elapsed = ElapsedMs(SchedulerClock.CycleStartMs);
        if (elapsed >= shortest) {
            // The ordinary cycle takes in what came during the sleep.
            if (!InputQueue.Empty()) EngineSteps().ProcessInputQueue();
            return;
        }
        int sleepMs = static_cast<int>(shortest - elapsed);
        if (setWaiting) {
            const std::int64_t rested = ElapsedMs(lastCycleEnd);
            if (rested >= EarlyCycleGapMs) {
                earlyCycleWakes = seen;
                RunEarlyCycle();
                lastCycleEnd = TickMs();
                continue;
            }
            // Until the gap is over; wakes meanwhile change nothing.
            sleepMs = std::min(sleepMs, static_cast<int>(EarlyCycleGapMs - rested));
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
            continue;
        }
        SleepUntilExecutionWake(sleepMs, seen);
    }
}

void RunSchedulerCycle() {
    const std::int64_t second = NowLocal(); // the second this cycle runs for
    const int timeOfDay = static_cast<int>(FloorMod(second, SecondsPerDay));
    const bool tickDue = AlignTick5s(timeOfDay);
    ComputeTimerBits(timeOfDay);
    SchedulerClock.CycleStartMs = TickMs();
    const int bits = TimerBits.load(std::memory_order_relaxed);
    const TEngineSteps& services = EngineSteps();

    BeginCyclePrograms();
    RunTimerPrograms();

    const bool fiveSeconds = (bits & TimerBit::FiveSeconds) != 0;
    const bool minute = (bits & TimerBit::Minute) != 0;
    if (fiveSeconds && TimeTableFilesChanged.load() != 0) ReloadChangedTimeTableFiles();
    if (tickDue || minute) RunObjectSwitchPoints(tickDue, minute);
    if (tickDue) {
        RunMacroTimes();
        RunPresenceSimulation();
    }
    if (fiveSeconds) {
        RunPeriodicDeviceJobs(services);
        if (services.StartMailThreadIfQueued) services.StartMailThreadIfQueued();
    }
    if (minute && services.SignOffSilentApps) services.SignOffSilentApps();

    RunObjectTimers();
    RunQueuedPrograms();
    NoteSchedulerCycle(second, SchedulerClock.Tick == timeOfDay - timeOfDay % 5,
                       SchedulerCycleMs);
}

void SchedulerStep() {
    PaceSchedulerCycle();
    RunSchedulerCycle();
}

void RunTimerPrograms() {
    const int bits = TimerBits.load(std::memory_order_relaxed);
    for (const TEventBits& pair : EventBitList) {
        if (pair.Object == nullptr || pair.Bits == 0 || (bits & pair.Bits) != pair.Bits) continue;
        if (pair.Object->AS != 0) QueueObjectProgram(pair.Object->Index, 1);
    }
}

void RunQueuedPrograms() {
    if (!DrainExecQueue()) return;
    TEngineSteps& steps = EngineSteps();
    for (int index : ExecQueue.RunList) {
        TRtObject* object = ObjectAt(index);
        if (object == nullptr) continue;
        CurrentProgram.store(object);
        steps.RunObjectProgram(*object);
    }
    CurrentProgram.store(nullptr);
}
