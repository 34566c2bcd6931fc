// The RPC server could not listen on its port: the engine ends with an exit
// value that says so (start/EngineMain.h).
#pragma once

#include <atomic>

// 0, or the program's exit value. Set with QuitRequested by EndForListenFailure;
// cleared when the engine starts.
extern std::atomic<int> ListenFailure;
// Stores the exit value, asks for the quit and wakes the main loop.
void EndForListenFailure(int exitValue);
