#include "engine/core/start/ExecutionLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/core/DateTime.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/EngineSteps.h"
#include "engine/core/ExecutionWake.h"
#include "engine/core/MainLoopWake.h"
#include "engine/core/file/AddOnFile.h"
#include "engine/core/schedule/CycleIdle.h"
#include "engine/core/schedule/Scheduler.h"
#include "engine/core/schedule/TimerBits.h"

namespace {

struct TLoopWait {
    // The wake count at the start of the last ordinary cycle; empty before
    // the first.
    std::optional<std::uint64_t> OrdinaryWakes;
    // The wake count before the last early cycle since the last ordinary
    // one: another early cycle only for a set that came since, not for
    // changes the output queue had no room for.
    bool EarlyCycleRan = false;
    std::uint64_t EarlyWakes = 0;
    std::int64_t LastCycleEndMs = 0;
    // The idle sleep is taken once after an ordinary cycle, measured against
    // this wake count; after it the ordinary cycle comes at its pace.
    std::optional<std::uint64_t> IdleSince;
};

// Sleeps until the next cycle is due; empty once execution stops.
std::optional<TCycleKind> NextCycle(TLoopWait& wait) {
    for (;;) {
        // Read before the looks below, so a wake after them ends the sleep.
        const std::uint64_t seen = ExecutionWakeCount();
        if (StopExecution.load()) return std::nullopt;
        const std::int64_t now = TickMs();
        std::int64_t dueMs = SchedulerClock.CycleStartMs + SchedulerCycleMs;
        // A wake since this count ends the sleep; empty: wakes change nothing.
        std::optional<std::uint64_t> wakeOn = seen;
        if (const TLoopIdle idle = wait.IdleSince ? TLoopIdle{} : LoopIdle(); idle.Ms > 0) {
            dueMs = now + idle.Ms;
            wakeOn = wait.IdleSince = idle.SinceWakeCount;
        } else if (now >= dueMs || now < SchedulerClock.CycleStartMs) {
            return TCycleKind::Ordinary;
        } else if (!(wait.EarlyCycleRan && seen == wait.EarlyWakes) && EarlyCyclesAllowed() && SetWaiting()) {
            const std::int64_t earlyMs = wait.LastCycleEndMs + EarlyCycleGapMs;
            if (now >= earlyMs) {
                wait.EarlyCycleRan = true;
                wait.EarlyWakes = seen;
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

void RunCycle(TCycleKind kind) {
    TEngineSteps& steps = EngineSteps();
    if (kind == TCycleKind::Ordinary) ApplyPendingAddOnMerges();
    steps.ProcessInputQueue();
    if (kind == TCycleKind::Ordinary)
        steps.SchedulerStep();
    else
        RunEarlyCyclePrograms();
    steps.BuildOutputCommands();
    WakeMainLoopForWork(ClientPushesWaiting());
}

void RunExecutionLoop() {
    TLoopWait wait;
    while (const std::optional<TCycleKind> kind = NextCycle(wait)) {
        if (*kind == TCycleKind::Ordinary) {
            const std::uint64_t wakes = ExecutionWakeCount();
            BeginLoopCycle(wait.OrdinaryWakes);
            RunCycle(TCycleKind::Ordinary);
            CountExecutionPass();
            wait.OrdinaryWakes = wakes;
            wait.EarlyCycleRan = false;
            wait.IdleSince.reset();
        } else {
            RunCycle(TCycleKind::Early);
        }
        wait.LastCycleEndMs = TickMs();
    }
    EndLoopCycles();
}
