// The execution thread's wake-up. While nothing changes, the execution thread
// sleeps between its cycles until the scheduler next has something due (at
// the latest the next multiple of 5 s, schedule/CycleIdle.h) instead of
// cycling every SchedulerCycleMs. Every
// place that leaves it work from another thread (an input entry, a queued
// program, a value set, a finished job, a merge, a stop request) calls
// WakeExecutionThread; the execution thread also calls it for its own work,
// so a cycle that found work is followed by the ordinary paced cycles.
//
// The wake count: every WakeExecutionThread adds one. The execution thread
// sleeps only while the count still reads what it saw before its last cycles;
// a wake that comes while it sleeps ends the sleep through an event
// descriptor.
#pragma once

#include <cstdint>

// Creates the descriptor; the execution thread's start calls it.
void OpenExecutionWake();
// Adds one to the wake count and ends the execution thread's sleep. Any
// thread, also with a lock held or from a signal handler: it never blocks.
void WakeExecutionThread();
// The wake count.
std::uint64_t ExecutionWakeCount();
// Execution thread: sleeps up to timeoutMs unless the wake count differs from
// seenCount; a wake ends the sleep.
void SleepUntilExecutionWake(int timeoutMs, std::uint64_t seenCount);

// The execution thread's passes through its cycle since the program started.
std::uint64_t ExecutionPassCount();
void CountExecutionPass();
