// The engine program: start-up, the main loop, restart and quit.
#pragma once

#include <string>
#include <vector>

#include "engine/core/start/EngineRunSteps.h"

class TEngineServices;

// Results of RunEngine (the program's exit value).
inline constexpr int EngineQuitResult = 1;       // orderly quit on a quit request
// An orderly quit on a signal gives 128 + the signal's number (143 for SIGTERM), as
// a program ended by it would: the exit value tells a request from a signal.
inline constexpr int EngineSignalResultBase = 128;
inline constexpr int EngineNotLoadedResult = -2; // the engine file did not load, at start or at a restart
inline constexpr int EnginePortTakenResult = 3;  // the RPC port is in use by another program
inline constexpr int EngineCannotListenResult = 4; // the RPC server could not listen for another reason
inline constexpr int NotEngineFileResult = 5;      // the file is a project file, a text, empty or cut short

// Runs the engine: args are the program's arguments without its name (engine
// file, optionally "NOHDW"); services are the RPC side's (in use by the
// engine's parts until it returns, EngineServices.h); steps the engine's own
// or a test's. Returns when a quit was asked for or a load failed; every
// thread it started has ended by then. An RPC server that cannot listen on
// its port ends the engine (EndForListenFailure): before the initialisation
// when it fails in the first 250 ms, else through the quit.
int RunEngine(const std::vector<std::string>& args, TEngineServices& services,
              const TEngineRunSteps& steps = EngineRunSteps());

// Allocates both queues with 1024 entries, takes the local time offset and
// sets the central and own addresses empty, the RPC port to 2110 and the
// history service host to 127.0.0.1.
void InitQueues();

// Start-up: restores saved values when the project asks for them (SAVEVAL=1)
// and starts the polling thread when NOHDWREQ= is 0 or less or the saved
// values are older than LIMSTART=; without saved values reads every polled
// datapoint once (on the device-call thread) unless NOHDWREQ= is above 0.
void RestoreValuesAndReadDevices(const TEngineRunSteps& steps);

// SIGINT and SIGTERM ask for a quit, as the quit command does; a second
// signal ends the program at once. SIGPIPE is ignored.
void InstallQuitSignals();

// Milliseconds the main loop sleeps per pass.
inline constexpr int MainLoopPassMs = 50;

// The main loop: a pass every 50 ms until a quit (returns 1, or 128 + the
// signal that asked for it) or a failed
// reload (returns -2), restarting with the run's steps. Expects the start-up
// to have run.
int RunMainLoop(const TEngineRunSteps& steps);
// Closes the history file and the system log, frees the queues and forgets
// the engine file's paths: what a run leaves once its threads have ended.
void ReleaseProgramState();
