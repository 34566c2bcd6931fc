// The scheduler step of the engine cycle and the engine initialisation.
//
// One engine cycle on the execution thread: input processing, SchedulerStep,
// output building. SchedulerStep paces the cycle to at least
// SchedulerCycleMs, computes the timer bits, queues the programs whose ET=
// bits are due, applies the switch points of object time tables, macro times
// and the presence simulation at each tick, expires manual thermostat set
// points each minute, runs the periodic device jobs, resets objects whose
// reset time has come, continues shutter runs, wakes waiting programs and
// finally runs every queued program. In the execution loop it notes what the
// next cycle has to do, so the loop may sleep while nothing is due
// (CycleIdle.h).
//
// Values and the object fields that the value setter writes are read under
// ValueLock; the setter itself is called without it.
#pragma once

// The shortest cycle in milliseconds.
inline constexpr int SchedulerCycleMs = 50;

// The shortest time between the end of one cycle and the start of an early
// cycle. A flood of sets thus brings at most 1000 / EarlyCycleGapMs early
// cycles a second (besides the 20 ordinary ones), and the thread rests at
// least this long between any two, however long a cycle's work takes; a set
// still reaches its device within this gap of its arrival.
inline constexpr int EarlyCycleGapMs = 10;

// Sleeps for what is left of the shortest cycle since the last cycle start.
// In the execution loop a set that arrives in the sleep (an input entry or a
// changed object) brings a cycle forward: an early cycle (RunEarlyCycle), at
// most one per EarlyCycleGapMs, after which the sleep goes on. An input
// entry still waiting when the ordinary cycle is due is taken in before it.
void PaceSchedulerCycle();
// An early cycle, in the cycle's order: the input queue taken in, the
// programs run (those of every cycle, timer bit 0x1 alone, and the queued
// ones: run on change, input or receive), the output built and the main loop
// woken for it. The ordinary cycles keep their pace, their count within the
// second, their timer bits, the tick, its switch points and macro times, the
// periodic services and the object timers; so a program every 5 s or on a
// count of cycles runs as often as without early cycles.
void RunEarlyCycle();
// Pushes to signed-on clients wait (visibility changes, info texts, device
// states): the main loop is woken for them after a cycle.
bool ClientPushesWaiting();
// One cycle without the pacing, on the clock of NowLocal: clock and timer
// bits, timer programs, switch points, macro times, presence simulation,
// periodic services, object timers and the queued programs.
void RunSchedulerCycle();
// The whole step: PaceSchedulerCycle, then RunSchedulerCycle.
void SchedulerStep();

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
// due; in the execution loop skipped while nothing changed and none is due.
void RunObjectTimers();
// Runs every queued program once, in queue order; nothing when the queue is
// empty or another thread holds it (the programs then run next cycle).
void RunQueuedPrograms();
