// The main loop's wake-up: an event descriptor the loop waits on between its
// passes. A quit signal, a "workfile" end request or anything else that wants
// the loop at once writes to it; otherwise the loop wakes after its pass time.
#pragma once

// Creates the descriptor; call once before the signal handlers are installed.
void OpenMainLoopWake();
// Wakes the waiting main loop. Safe from a signal handler; nothing happens
// before OpenMainLoopWake.
void WakeMainLoop();
// Waits up to timeoutMs for a wake and consumes it.
void WaitMainLoopWake(int timeoutMs);

// While the project runs and no client is signed on, the main loop waits up to
// MainLoopIdleWaitMs instead of one pass time; the execution thread then wakes
// it after a cycle that left work for it (WakeMainLoopForWork), and a client's
// sign-on wakes it at once.
inline constexpr int MainLoopIdleWaitMs = 1000;
// Waits like WaitMainLoopWake, marked as the long wait.
void WaitMainLoopIdle(int timeoutMs);
// Wakes the main loop when the output queue holds entries or clientWork
// (client pushes wait) is true, so both go out at once; in its long wait
// also when a flag asks for a pass. Execution thread, after each cycle and
// after output built between cycles.
void WakeMainLoopForWork(bool clientWork = false);
