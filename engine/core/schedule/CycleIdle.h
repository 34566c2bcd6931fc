// Whether the execution thread may sleep after a cycle, and how long: the
// scheduler's part of the decision (ExecutionWake.h has the wake-up).
//
// The rule: the thread sleeps only when no wake came since the start of its
// previous pass (so whatever arrived before has been handled and the object
// timers it armed were seen by the last pass), the last scheduler cycle left
// nothing for the next one (no object timer due, the tick on the clock, no
// timer program with bits below a second) and no set waits (an input entry
// or a changed object, SetWaiting in Scheduler.h). It then sleeps until the
// first second on which something is due, or until a wake: the next multiple
// of 5 s (the tick, the five-second services, the minute, the timer programs
// of 5 s and more), the next second when a timer program runs every second,
// or the second the earliest object timer is due.
//
// The pass over the object timers is skipped in the same quiet: while no wake
// came since the pass that found the earliest due moment, and that moment has
// not come, nothing the pass looks at has changed.
//
// All of it is kept in the loop's record (LoopState.h); outside the execution
// loop there is none, every pass runs whole and nothing sleeps.
#pragma once

#include <cstdint>

#include "engine/core/schedule/LoopState.h"

// The execution loop, where an ordinary cycle begins (before its input),
// with the wake count it read there.
void BeginLoopCycle(TLoopState& loop, std::uint64_t wakes);

// RunObjectTimers: true when the pass may be skipped at now.
bool ObjectTimersQuiet(const TLoopState& loop, std::int64_t now);
// RunObjectTimers after a whole pass: the earliest moment one of the object
// timers is due (INT64_MAX: none; now or earlier: due at once).
void NoteObjectTimers(TLoopState& loop, std::int64_t nextDue);
// RunSchedulerCycle at its end: whether the tick stands on the grid step of
// the cycle's second (loop.CycleSecond), the shortest cycle (a sleep shorter
// than that is no sleep).
void NoteSchedulerCycle(TLoopState& loop, bool tickOnClock, int shortestCycleMs);

// The execution loop between cycles, while no set waits (SetWaiting,
// Scheduler.h): how long it may sleep before the next ordinary cycle (Ms 0:
// the ordinary pace), and the wake count a wake is measured against (the one
// read at the start of the previous pass).
struct TLoopIdle {
    int Ms = 0;
    std::uint64_t SinceWakeCount = 0;
};
TLoopIdle LoopIdle(const TLoopState& loop);
