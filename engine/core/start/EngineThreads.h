// The engine's two long-lived worker threads: the execution thread (one run
// of the project: "INIT_" programs, the engine cycle until StopExecution,
// the shut-down with the "END_" programs, then the tables are freed; between
// cycles it sleeps while nothing is due, ExecutionWake.h) and the
// RPC server thread (from start to quit). Both are TWorkerThreads that end on
// their own stop flags; the main thread starts and joins them.
#pragma once

#include "engine/core/start/EngineRunSteps.h"

// Clears RestartRequested and StopExecution and starts the execution thread
// with the run's steps. Returns 1; 0 (and nothing changes) while an earlier
// run has not ended.
int StartExecutionThread(const TEngineRunSteps& steps = EngineRunSteps());
// Sets StopExecution and wakes the execution thread's sleep between cycles.
void RequestExecutionStop();
// Waits until the execution thread has ended; nothing when none runs.
void JoinExecutionThread();
// An execution thread was started and not joined yet.
bool ExecutionThreadStarted();
// The execution thread's body. Returns 1.
int ExecutionThread(const TEngineRunSteps& steps);

// Starts the server thread (the services' ServeUntilStopped).
void StartServerThread();
// Sets ServerStop and waits until the server thread has ended.
void JoinServerThread();
