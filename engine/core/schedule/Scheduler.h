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

// Sleeps for what is left of the shortest cycle since the last
// cycle start. In the execution loop the sleep ends on a wake whenever the
// input queue or the changed-object list holds something: the set requests
// are taken in and the changes built into output entries at once
// (SendBetweenCycles), so a set leaves without waiting for the next cycle.
// The cycle itself keeps its start, its timer bits and its programs.
void PaceSchedulerCycle();
// Between two cycles: the input queue taken in, the changed objects built
// into output entries and the main loop woken for them. No program runs, no
// timer bit or cycle count moves.
void SendBetweenCycles();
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
