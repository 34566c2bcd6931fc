// The steps the start-up, the main loop and the execution thread call into:
// the engine's seams. Each is a function object that defaults to the engine's
// own implementation (declared below, still a no-op where its part is not
// built yet) or, for what the RPC side provides, to "nothing happens".
// The RPC library installs its steps at start-up, before RunEngine; tests
// replace steps to watch the engine run. Steps are set before any engine
// thread starts and not changed while they run.
#pragma once

#include <functional>
#include <string>

#include "engine/core/EngineFlags.h"
#include "engine/core/Records.h"

// What the device calls need of an interface (a copy taken under the engine
// lock, so no lock is held while a call goes out).
struct TInterfaceInfo {
    int Index = -1; // slot in IfTable
    std::string Name;
    int Type = 0;
    std::string Address;
    int Port = 0;
    int Kind = 0;
    std::string ExtraText;
};

struct TEngineSteps {
    // --- Start-up and restart (main thread) ---
    // Reads the engine file into the tables, holding EngineLock exclusively.
    // Above 0: loaded; -3: not opened; -2: not loaded.
    std::function<int(const std::string& path)> LoadEngineFile;
    // Engine initialisation after every load: run-time lists, timers, holidays.
    std::function<void()> InitializeEngine;
    // Applies the state file; returns its age in seconds (9002 missing, 9005 unreadable).
    std::function<int()> RestoreStateFile;
    // Starts the datapoint polling thread (one pass of reads).
    std::function<void()> StartPollingThread;
    // Reads every polled datapoint once, on the calling thread.
    std::function<void()> ReadAllDatapoints;

    // --- Server thread ---
    // The RPC server thread's body: binds OwnRpcPort and serves requests until
    // ServerStop is set, looking at it at least once a second.
    std::function<void()> ServerThread;

    // --- Execution thread ---
    // Runs the object's program from its program counter; CurrentProgram is set.
    std::function<int(TRtObject& object)> RunObjectProgram;
    // One engine cycle: input queue, scheduler (at least 50 ms a cycle, runs
    // the queued programs), output building.
    std::function<void()> ProcessInputQueue;
    std::function<void()> SchedulerStep;
    std::function<void()> BuildOutputCommands;
    // Writes the state file when execution stops.
    std::function<void()> WriteStateFile;

    // --- Main thread ---
    // Sends the pending output queue entries to devices and clients.
    std::function<void()> RunOutputSender;
    // Number of signed-on visualisation clients.
    std::function<int()> VisuClientCount;
    // Pushes visibility changes, info texts and (when DeviceStatusChanged) device states.
    std::function<void()> PushClientChanges;
    // Tells every signed-on client that execution ended (execution thread).
    std::function<void()> NotifyExecutionEnded;

    // --- Device calls ---
    // "init" with the engine's callback address on one of CentralPorts; a null
    // interface means the default central (HDWIP=). True when accepted.
    std::function<bool(const TInterfaceInfo* iface, int port)> CentralInit;
    // "init" with an empty interface id: unregisters on that port.
    std::function<bool(const TInterfaceInfo* iface, int port)> CentralUnregister;
    std::function<void(const TInterfaceInfo& iface)> SendRcvCcuData;
    std::function<void(const TInterfaceInfo& iface)> SendSetCentState;
    // "setinterface" to the process that asked with "getinterfaces".
    std::function<void(const TInterfaceInfo& iface, const TInterfaceRequest& request)> SendSetInterface;
    // "command" to an EnOcean gateway ("START", "STOP").
    std::function<void(const TInterfaceInfo& iface, const std::string& command)> SendGatewayCommand;
    // "controlinfo" [key, value] to an engine-control module.
    std::function<void(const TModule& module, const std::string& key, int value)> SendControlInfo;
};

// The steps in use; defaults until replaced.
TEngineSteps& EngineSteps();
// Puts every step back to its default.
void ResetEngineSteps();

// The engine's own steps. Those whose part is not built yet do nothing here
// (EngineSeams.cpp); each moves to its own file when it is built.
void InitializeEngine();
int RestoreStateFile();
void WriteStateFile();
int RunObjectProgram(TRtObject& object);
void ProcessInputQueue();
void SchedulerStep();
void BuildOutputCommands();
// The server thread's body while no RPC server is installed: waits for ServerStop.
void IdleServerThread();
