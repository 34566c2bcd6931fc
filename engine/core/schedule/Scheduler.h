// The scheduler step of the engine cycle and the engine initialisation.
//
// One engine cycle on the execution thread: input processing, the scheduler
// step, output building; the execution loop (start/ExecutionLoop.h) starts an
// ordinary cycle at least SchedulerCycleMs after the last one began, clocks
// there the second the cycle is for, and runs it. The scheduler step
// computes the timer bits, queues the programs whose ET= bits are due,
// applies the switch points of object time tables, macro times and the
// presence simulation at each tick, expires manual thermostat set points each
// minute, runs the periodic device jobs, resets objects whose reset time has
// come, continues shutter runs, wakes waiting programs and finally runs every
// queued program. In the execution loop it notes in the
// loop's record what the next cycle has to do, so the loop may sleep while
// nothing is due (CycleIdle.h).
//
// Values and the object fields that the value setter writes are read under
// ValueLock; the setter itself is called without it.
#pragma once

#include "engine/core/schedule/LoopState.h"

// The shortest cycle in milliseconds.
inline constexpr int SchedulerCycleMs = 50;

// Early cycles. A set that arrives while the loop waits for its next ordinary
// cycle (an input entry or a changed object) may bring an early cycle, in the
// cycle's order: the input taken in, the queued programs run (run on change,
// on a set request, on input or receive, started by a statement), the output
// built. An early cycle runs no timer programs, no switch points, no object
// timers and no periodic services, and counts for nothing: the ordinary
// cycles keep their pace, their count within the second, their timer bits and
// the tick, and the ordinary cycle still comes when it is due. So a program of
// every cycle (timer bit 0x1, "permanent") runs once per ordinary cycle
// whatever the traffic, and since it may refuse a set, a set goes out only
// after it: while such a program is active (AS=), no early cycle runs and a
// set waits for the next ordinary cycle (EarlyCyclesAllowed).
//
// The shortest time between the end of one cycle and the start of an early
// cycle. A flood of sets thus brings at most 1000 / EarlyCycleGapMs early
// cycles a second (besides the 20 ordinary ones), and the thread rests at
// least this long between any two, however long a cycle's work takes; where
// early cycles run, a set reaches its device within this gap of its arrival.
inline constexpr int EarlyCycleGapMs = 10;

// True while no active program runs every cycle (timer bits 0x1 alone, AS=
// set): an early cycle then changes neither what a program sees nor how often
// one runs. Execution thread.
bool EarlyCyclesAllowed();
// A set waits for its cycle: an input entry, or a value set directly from
// another thread (a changed object not yet built into output). The one test
// of it; the loop reads it once per look (NextCycle).
bool SetWaiting();
// The programs of an early cycle: the queued ones, with the timer bits of a
// cycle that is no period's boundary (0x1), each run by run.
void RunEarlyCyclePrograms(const TRunProgram& run);
// Pushes to signed-on clients wait (visibility changes, info texts, device
// states): the main loop is woken for them after a cycle.
bool ClientPushesWaiting();
// The scheduler step of an ordinary cycle: clock and timer bits, timer
// programs, switch points, macro times, presence simulation, periodic
// services, object timers and the queued programs (each run by run). In the
// execution loop (loop set) for the second clocked where the cycle began,
// with the loop's notes; without a loop (a test's cycles, the last step after
// the loop) for the second NowLocal reads, every pass whole.
void RunSchedulerCycle(const TRunProgram& run, TLoopState* loop = nullptr);

// Queues the program of every ET= object whose bits are all in TimerBits
// and whose AS= is set.
void RunTimerPrograms();
// One pass over the objects: with tickDue the switch points of their time
// tables that fall on the tick, with minute the expiry of manual set points
// (CCMANTD=).
void RunObjectSwitchPoints(bool tickDue, bool minute);
// The macro times and the presence-simulation entries that fall on the tick.
void RunMacroTimes();
void RunPresenceSimulation();
// Every cycle, every object: reset due, shutter step due, waiting program
// due; in the execution loop (loop set) skipped while nothing changed and
// none is due.
void RunObjectTimers(TLoopState* loop = nullptr);
// Runs every queued program once with run, in queue order; nothing when the
// queue is empty or another thread holds it (the programs then run next cycle).
void RunQueuedPrograms(const TRunProgram& run);
