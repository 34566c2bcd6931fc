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
