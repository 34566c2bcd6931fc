#include "engine/core/schedule/CycleIdle.h"

#include <algorithm>

#include "engine/core/DateTime.h"
#include "engine/core/ExecutionWake.h"
#include "engine/core/Tables.h"
#include "engine/core/schedule/TimerBits.h"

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

void BeginLoopCycle(TLoopState& loop, std::uint64_t wakes) {
    loop.PreviousPassWakes = loop.PassWakes;
    loop.PassWakes = wakes;
    loop.SchedulerQuiet = false;
    if (!loop.PreviousPassWakes) loop.TimersValid = false;
}

bool ObjectTimersQuiet(const TLoopState& loop, std::int64_t now) {
    return loop.PreviousPassWakes && loop.TimersValid && ExecutionWakeCount() == loop.TimersWakes &&
           now < loop.TimersNextDue;
}

void NoteObjectTimers(TLoopState& loop, std::int64_t nextDue) {
    loop.TimersValid = loop.PreviousPassWakes.has_value();
    loop.TimersWakes = loop.PreviousPassWakes.value_or(0);
    loop.TimersNextDue = nextDue;
}

void NoteSchedulerCycle(TLoopState& loop, bool tickOnClock, int shortestCycleMs) {
    loop.ShortestCycleMs = shortestCycleMs;
    loop.SchedulerQuiet =
        loop.PreviousPassWakes && loop.TimersValid && loop.CycleSecond < loop.TimersNextDue && tickOnClock;
    if (!loop.SchedulerQuiet) return;
    // Counted from the cycle's own second: when the clock has turned since,
    // the sleep ends at once.
    const std::int64_t scheduled = NextScheduledSecond(loop.CycleSecond);
    loop.SchedulerQuiet = scheduled != 0;
    loop.WakeSecond = std::min(scheduled, loop.TimersNextDue);
}

TLoopIdle LoopIdle(const TLoopState& loop) {
    if (!loop.PreviousPassWakes || !loop.SchedulerQuiet) return {};
    const std::uint64_t since = *loop.PreviousPassWakes;
    if (ExecutionWakeCount() != since) return {};
    const int ms = MsUntilLocalSecond(loop.WakeSecond) + kSecondMarginMs;
    if (ms <= loop.ShortestCycleMs) return {};
    return {ms, since};
}
