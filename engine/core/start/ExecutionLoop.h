// The execution thread's loop: one wait, one cycle, one record.
//
// RunExecutionLoop owns the loop's state (schedule/LoopState.h) and hands it
// to the parts that need it. NextCycle is the one place the thread sleeps: it
// computes the next moment something is due and sleeps until then or until a
// wake that may change it. What may be due, first match wins:
// - the ordinary cycle: SchedulerCycleMs after the last one began, or, while
//   the scheduler has nothing due and no set waits (CycleIdle.h), at the
//   second its next work is due (a timer, a switch point, the tick) unless a
//   wake comes first;
// - an early cycle, for a set that waits (Scheduler.h: SetWaiting,
//   EarlyCyclesAllowed, EarlyCycleGapMs): EarlyCycleGapMs after the end of
//   the last cycle, at most one for each new wake.
// Where an ordinary cycle begins, before its input, the loop clocks its pace
// (the start the next one is due after) and its second (the one its timer
// bits and tick are for); an early cycle clocks neither.
// RunCycle is the one place input is taken, every intake step named there:
// the button device codes the app data noted (a service of the RPC side,
// EngineServices.h), the input queue; then the programs of the cycle's kind,
// output, and the main loop woken for what they left. Each step is a direct
// call; the loop's hooks run the programs and look in before each step.
#pragma once

#include <optional>

#include "engine/core/schedule/LoopState.h"

enum class TCycleKind {
    Ordinary, // the paced cycle: the whole scheduler step
    Early,    // a set's cycle between ordinary ones: the queued programs only
};

// Runs cycles until StopExecution is set, with the hooks in the loop's record.
void RunExecutionLoop(TLoopHooks hooks);

// The loop's parts, on the execution thread.
void RunCycle(TLoopState& loop, TCycleKind kind);
