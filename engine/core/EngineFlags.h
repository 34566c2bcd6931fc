// The engine flags: requests and states passed between the main thread, the
// execution thread, the RPC server thread and the RPC methods. One side sets a
// flag, the other polls it (the main loop every 50 ms, the execution thread
// once per cycle, the server thread after each dispatcher run).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// Set by the quit statement, engine command 300, the "workfile" end request
// and SIGINT/SIGTERM; the main loop then quits. Never cleared while running.
extern std::atomic<bool> QuitRequested;
// The signal that asked for the quit (0: a request, or none): set by the signal
// handler only when no quit was asked for before it. The exit value says it.
extern std::atomic<int> QuitSignal;
// Ends the execution thread's cycle: command 110, "workfile" end, quit.
extern std::atomic<bool> StopExecution;
// The execution thread runs its cycle.
extern std::atomic<bool> Executing;
// Command 100 while not executing: the main loop reloads and starts again.
extern std::atomic<bool> RestartRequested;
// Ends the server thread; set on quit through RequestServerStop.
extern std::atomic<bool> ServerStop;
// Sets ServerStop and wakes the server thread's wait at once through the waker the
// RPC server installs (null: none; the thread then sees the flag within its round).
void RequestServerStop();
void SetServerStopWaker(void (*waker)());
// No hardware access ("NOHDW" as second argument).
extern std::atomic<bool> NoHardware;
// Device status bits changed: the main loop pushes device states to clients.
extern std::atomic<bool> DeviceStatusChanged;
// Ends the polling thread.
extern std::atomic<bool> PollStop;
// NoCentralRegistration (a configuration line "NOHOMEMATIC") is with the
// settings of the configuration section (EngineConfig.h).
// "interfacestart" sets it; the main loop re-registers interfaces in state 0.
extern std::atomic<std::uint32_t> InterfaceRestarted;
// Returned by "getcentraltype"; 1 from the start.
extern std::atomic<int> CentralType;

// The three ports of a device central, in this order everywhere: the flags of
// HdwCentralRegistered and TRtInterface::RegisteredOn follow it.
inline constexpr std::array<int, 3> CentralPorts = {2000, 2001, 2010};
// The default central (HDWIP=) accepted "init" on port 2000, 2001, 2010.
extern std::array<std::atomic<std::uint8_t>, 3> HdwCentralRegistered;

// "getinterfaces": which interfaces the requesting process wants to hear of.
struct TInterfaceRequest {
    int Kind = 0;
    int Type = 0;
    std::string Address;
};
// Set while a request waits for the main loop.
extern std::atomic<bool> InterfaceListRequested;
// Stores the request and sets InterfaceListRequested; false (busy) while an
// earlier one is unanswered.
bool PostInterfaceListRequest(const TInterfaceRequest& request);
// The waiting request, if any; the main loop clears it after answering.
std::optional<TInterfaceRequest> PendingInterfaceListRequest();
void ClearInterfaceListRequest();

// Every flag back to its state at program start (for a new run in one process).
void ResetEngineFlags();
