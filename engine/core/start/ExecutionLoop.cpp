#include "engine/core/start/ExecutionLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/core/DateTime.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ExecutionWake.h"
#include "engine/core/MainLoopWake.h"
#include "engine/core/file/AddOnFile.h"
#include "engine/core/output/OutputBuilding.h"
#include "engine/core/reports/InputProcessing.h"
#include "engine/core/schedule/CycleIdle.h"
#include "engine/core/schedule/LoopState.h"
#include "engine/core/schedule/Scheduler.h"

namespace {

// Sleeps until the next cycle is due; empty once execution stops.
std::optional<TCycleKind> NextCycle(TLoopState& loop) {
    for (;;) {
        // Read before the looks below, so a wake after them ends the sleep.
        const std::uint64_t seen = ExecutionWakeCount();
        if (StopExecution.load()) return std::nullopt;
        const std::int64_t now = TickMs();
        const bool setWaiting = SetWaiting();
        std::int64_t dueMs = loop.CycleStartMs + SchedulerCycleMs;
        // A wake since this count ends the sleep; empty: wakes change nothing.
        std::optional<std::uint64_t> wakeOn = seen;
        if (const TLoopIdle idle = loop.IdleSince || setWaiting ? TLoopIdle{} : LoopIdle(loop); idle.Ms > 0) {
            dueMs = now + idle.Ms;
            wakeOn = loop.IdleSince = idle.SinceWakeCount;
        } else if (now >= dueMs || now < loop.CycleStartMs) {
            return TCycleKind::Ordinary;
        } else if (setWaiting && !(loop.EarlyCycleRan && seen == loop.EarlyWakes) && EarlyCyclesAllowed()) {
            const std::int64_t earlyMs = loop.LastCycleEndMs + EarlyCycleGapMs;
            if (now >= earlyMs) {
                loop.EarlyCycleRan = true;
                loop.EarlyWakes = seen;
                return TCycleKind::Early;
            }
            // Until the gap is over; wakes meanwhile change nothing.
            dueMs = std::min(dueMs, earlyMs);
            wakeOn.reset();
        }
        const int sleepMs = static_cast<int>(dueMs - now);
        if (wakeOn)
            SleepUntilExecutionWake(sleepMs, *wakeOn);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    }
}

} // namespace

void RunCycle(TLoopState& loop, TCycleKind kind) {
    const TLoopHooks& hooks = loop.Hooks;
    if (kind == TCycleKind::Ordinary) ApplyPendingAddOnMerges();
    if (hooks.BeforeStep(TCycleStep::RoutedCodes)) EngineServices().ApplyRoutedDeviceCodes();
    if (hooks.BeforeStep(TCycleStep::Input)) ProcessInputQueue();
    if (kind == TCycleKind::Ordinary) {
        if (hooks.BeforeStep(TCycleStep::Scheduler)) RunSchedulerCycle(hooks.RunProgram, &loop);
    } else {
        if (hooks.BeforeStep(TCycleStep::EarlyPrograms)) RunEarlyCyclePrograms(hooks.RunProgram);
    }
    if (hooks.BeforeStep(TCycleStep::Output)) BuildOutputCommands();
    WakeMainLoopForWork(ClientPushesWaiting());
}

void RunExecutionLoop(TLoopHooks hooks) {
    TLoopState loop;
    loop.Hooks = std::move(hooks);
    loop.CycleStartMs = TickMs(); // the first ordinary cycle comes at the pace
    while (const std::optional<TCycleKind> kind = NextCycle(loop)) {
        if (*kind == TCycleKind::Ordinary) {
            // The cycle begins: its wake count, its pace and its second, all
            // before its input.
            BeginLoopCycle(loop, ExecutionWakeCount());
            loop.CycleStartMs = TickMs();
            loop.CycleSecond = NowLocal();
            RunCycle(loop, TCycleKind::Ordinary);
            CountExecutionPass();
            loop.EarlyCycleRan = false;
            loop.IdleSince.reset();
        } else {
            RunCycle(loop, TCycleKind::Early);
        }
        loop.LastCycleEndMs = TickMs();
    }
}
