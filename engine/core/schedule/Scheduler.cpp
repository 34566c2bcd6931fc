#include "engine/core/schedule/Scheduler.h"

#include <chrono>
#include <thread>

#include "engine/core/schedule/CycleIdle.h"
#include "engine/core/DateTime.h"
#include "engine/core/EngineSteps.h"
#include "engine/core/ExecQueue.h"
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

} // namespace

void PaceSchedulerCycle() {
    const std::int64_t elapsed = ElapsedMs(SchedulerClock.CycleStartMs);
    const int shortest = SchedulerCycleMs;
    if (elapsed < shortest) std::this_thread::sleep_for(std::chrono::milliseconds(shortest - elapsed));
}

void RunSchedulerCycle() {
    const std::int64_t second = NowLocal(); // the second this cycle runs for
    const int timeOfDay = static_cast<int>(FloorMod(second, SecondsPerDay));
    const bool tickDue = AlignTick5s(timeOfDay);
    ComputeTimerBits(timeOfDay);
    SchedulerClock.CycleStartMs = TickMs();
    const int bits = TimerBits.load(std::memory_order_relaxed);
    const TEngineSteps& services = EngineSteps();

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
