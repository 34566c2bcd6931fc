#include "engine/core/schedule/CycleIdle.h"

#include <limits>
#include <mutex>

#include "engine/core/ExecutionWake.h"
#include "engine/core/Queues.h"
#include "engine/core/Tables.h"
#include "engine/core/macro/ExecQueue.h"
#include "engine/core/schedule/DateTime.h"
#include "engine/core/schedule/TimerBits.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// Past the turn of the second, so the clock reads the new one.
constexpr int kSecondMarginMs = 3;
// Timer bits below the first-cycle-of-a-second bit come within a second.
constexpr int kSubSecondBits = TimerBit::Second - 1;

struct TLoopState {
    std::optional<std::uint64_t> PreviousPassCount; // empty outside the loop
    bool TimersValid = false;
    std::uint64_t TimersCount = 0; // the wake count the last whole pass stands for
    std::int64_t TimersNextDue = 0;
    bool SchedulerQuiet = false;
    int ShortestCycleMs = 0;
};

thread_local TLoopState loop;

bool SubSecondTimerPrograms() {
    for (const TEventBits& pair : EventBitList)
        if (pair.Object != nullptr && pair.Bits != 0 && (pair.Bits & ~kSubSecondBits) == 0) return true;
    return false;
}

} // namespace

void BeginLoopCycle(std::optional<std::uint64_t> previousPassCount) {
    loop.PreviousPassCount = previousPassCount;
    loop.SchedulerQuiet = false;
    if (!previousPassCount) loop.TimersValid = false;
}

void EndLoopCycles() {
    loop = TLoopState{};
}

bool ObjectTimersQuiet(std::int64_t now) {
    return loop.PreviousPassCount && loop.TimersValid && ExecutionWakeCount() == loop.TimersCount &&
           now < loop.TimersNextDue;
}

void NoteObjectTimers(std::int64_t nextDue) {
    loop.TimersValid = loop.PreviousPassCount.has_value();
    loop.TimersCount = loop.PreviousPassCount.value_or(0);
    loop.TimersNextDue = nextDue;
}

void NoteSchedulerCycle(std::int64_t now, bool tickOnClock, int shortestCycleMs) {
    loop.ShortestCycleMs = shortestCycleMs;
    loop.SchedulerQuiet = loop.PreviousPassCount && loop.TimersValid && now < loop.TimersNextDue && tickOnClock &&
                          !SubSecondTimerPrograms();
}

int LoopIdleMs() {
    if (!loop.PreviousPassCount || !loop.SchedulerQuiet) return 0;
    if (ExecutionWakeCount() != *loop.PreviousPassCount || !InputQueue.Empty()) return 0;
    {
        std::lock_guard lock(ValueLock);
        if (ChangedList.Last >= 0) return 0;
    }
    const int ms = MsToNextSecond() + kSecondMarginMs;
    return ms > loop.ShortestCycleMs ? ms : 0;
}
