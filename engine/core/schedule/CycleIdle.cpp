#include "engine/core/schedule/CycleIdle.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "engine/core/ExecutionWake.h"
#include "engine/core/Queues.h"
#include "engine/core/Tables.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/DateTime.h"
#include "engine/core/schedule/TimerBits.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// Past the turn of the second, so the clock reads the new one.
constexpr int kSecondMarginMs = 3;
// Timer bits below the first-cycle-of-a-second bit come within a second;
// with that bit and none above, every second; the bits above (and midnight)
// only on seconds that are multiples of 5, as are the tick, the five-second
// services and the minute.
constexpr int kSubSecondBits = TimerBit::Second - 1;
constexpr int kSecondBits = TimerBit::Second | kSubSecondBits;
constexpr int kGrid = 5;

struct TLoopState {
    std::optional<std::uint64_t> PreviousPassCount; // empty outside the loop
    bool TimersValid = false;
    std::uint64_t TimersCount = 0; // the wake count the last whole pass stands for
    std::int64_t TimersNextDue = 0;
    bool SchedulerQuiet = false;
    std::int64_t WakeSecond = 0; // the local second the next cycle is due at
    int ShortestCycleMs = 0;
};

thread_local TLoopState loop;

// The first second after now on which the scheduler has something to do;
// 0 when a timer program runs within a second.
std::int64_t NextScheduledSecond(std::int64_t now) {
    bool everySecond = false;
    for (const TEventBits& pair : EventBitList) {
        if (pair.Object == nullptr || pair.Bits == 0) continue;
        if ((pair.Bits & ~kSubSecondBits) == 0) return 0;
        if ((pair.Bits & ~kSecondBits) == 0) everySecond = true;
    }
    return everySecond ? now + 1 : now + kGrid - FloorMod(now, kGrid);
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

void NoteSchedulerCycle(std::int64_t cycleSecond, bool tickOnClock, int shortestCycleMs) {
    loop.ShortestCycleMs = shortestCycleMs;
    loop.SchedulerQuiet =
        loop.PreviousPassCount && loop.TimersValid && cycleSecond < loop.TimersNextDue && tickOnClock;
    if (!loop.SchedulerQuiet) return;
    // Counted from the cycle's own second: when the clock has turned since,
    // the sleep ends at once.
    const std::int64_t scheduled = NextScheduledSecond(cycleSecond);
    loop.SchedulerQuiet = scheduled != 0;
    loop.WakeSecond = std::min(scheduled, loop.TimersNextDue);
}

TLoopIdle LoopIdle() {
    if (!loop.PreviousPassCount || !loop.SchedulerQuiet) return {};
    const std::uint64_t since = *loop.PreviousPassCount;
    if (ExecutionWakeCount() != since || !InputQueue.Empty()) return {};
    {
        std::lock_guard lock(ValueLock);
        if (ChangedList.Last >= 0) return {};
    }
    const int ms = MsUntilLocalSecond(loop.WakeSecond) + kSecondMarginMs;
    if (ms <= loop.ShortestCycleMs) return {};
    return {ms, since};
}
