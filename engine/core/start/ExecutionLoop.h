// The execution thread's loop: one wait, one cycle.
//
// NextCycle is the one place the thread sleeps: it computes the next moment
// something is due and sleeps until then or until a wake that may change it.
// What may be due, first match wins:
// - the ordinary cycle: SchedulerCycleMs after the last one began, or, while
//   the scheduler has nothing due (CycleIdle.h), at the second its next work
//   is due (a timer, a switch point, the tick) unless a wake comes first;
// - an early cycle, for a set that waits (Scheduler.h: EarlyCyclesAllowed,
//   EarlyCycleGapMs): EarlyCycleGapMs after the end of the last cycle, at
//   most one for each new wake.
// RunCycle is the one place input is taken: input, the programs of the
// cycle's kind, output, and the main loop woken for what they left.
#pragma once

#include <optional>

enum class TCycleKind {
    Ordinary, // the paced cycle: the whole scheduler step
    Early,    // a set's cycle between ordinary ones: the queued programs only
};

// Runs cycles until StopExecution is set.
void RunExecutionLoop();

// The loop's parts, on the execution thread.
void RunCycle(TCycleKind kind);
