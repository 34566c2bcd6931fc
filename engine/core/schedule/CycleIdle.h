// Whether the execution thread may sleep after a cycle, and how long: the
// scheduler's part of the decision (ExecutionWake.h has the wake-up).
//
// The rule: the thread sleeps only when no wake came since the start of its
// previous pass (so whatever arrived before has been handled and the object
// timers it armed were seen by the last pass), the last scheduler cycle left
// nothing for the next one (no object timer due, the tick on the clock, no
// timer program with bits below a second) and neither the input queue nor
// the changed-object list holds anything. It then sleeps until the first
// second on which something is due, or until a wake: the next multiple of
// 5 s (the tick, the five-second services, the minute, the timer programs of
// 5 s and more), the next second when a timer program runs every second, or
// the second the earliest object timer is due.
//
// The pass over the object timers is skipped in the same quiet: while no wake
// came since the pass that found the earliest due moment, and that moment has
// not come, nothing the pass looks at has changed.
//
// Everything here belongs to the thread that runs the cycle; outside the
// execution loop every pass runs whole and nothing sleeps.
#pragma once

#include <cstdint>
#include <optional>

// The execution loop, before each cycle: the wake count it read at the start
// of its previous pass (empty in its first pass).
void BeginLoopCycle(std::optional<std::uint64_t> previousPassCount);
// The execution loop, once it ends.
void EndLoopCycles();

// RunObjectTimers: true when the pass may be skipped at now.
bool ObjectTimersQuiet(std::int64_t now);
// RunObjectTimers after a whole pass: the earliest moment one of the object
// timers is due (INT64_MAX: none; now or earlier: due at once).
void NoteObjectTimers(std::int64_t nextDue);
// RunSchedulerCycle at its end: the local second the cycle ran for (its
// timer bits and tick), whether the tick stands on that second's grid step,
// the shortest cycle (a sleep shorter than that is no sleep).
void NoteSchedulerCycle(std::int64_t cycleSecond, bool tickOnClock, int shortestCycleMs);

// The execution loop between cycles: how long it may sleep before the next
// ordinary cycle (Ms 0: the ordinary pace), and the wake count a wake is
// measured against (the one read at the start of the previous pass).
struct TLoopIdle {
    int Ms = 0;
    std::uint64_t SinceWakeCount = 0;
};
TLoopIdle LoopIdle();
