// The engine initialisation before every run of the execution thread.
#pragma once

// Prepares the run-time structures before the execution thread starts, at
// start and at every restart: summer time and random seed, the execution
// queue and the changed-object list, the objects' change times, the tick,
// the holiday list and today's weekday bit, and the client state of the RPC
// side.
void InitEngine();

// The engine initialisation of the start-up and the restart (the run's
// InitializeEngine, start/EngineRunSteps.h): InitEngine.
void InitializeEngine();
