// The engine's one service registry: every step the start-up, the main loop,
// the execution thread and the value setter call into, and every service
// another library provides (device calls, client pushes, jobs, mail, apps,
// statistics, the history service).
//
// Each entry is a function object. Steps default to the engine's own
// implementation or to "nothing happens"; an entry marked "empty: absent"
// stays empty until its service installs it, and its callers treat an empty
// entry as a missing service. Each service sets only its own entries, at
// program start before RunEngine (the RPC library in TEngineRpc's
// constructor); tests set entries before they start anything. No entry
// changes while an engine thread runs, so reading one needs no lock.
//
// Project state (what a part keeps per loaded project) plugs in through
// AddProjectStateHooks (ProjectStateHooks.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/EngineFlags.h"
#include "engine/core/ProjectStateHooks.h"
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

struct TLoopState;
struct TPeriodicDeviceJob;
class THistoryService;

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
    // Reads every polled datapoint once, on the calling thread (the
    // device-call thread, before the registration): a slow central leaves
    // the rest for ReadDeferredDatapoints.
    std::function<void()> ReadAllDatapoints;
    // The reads ReadAllDatapoints left, after the registration.
    std::function<void()> ReadDeferredDatapoints;
    // Ends a running polling pass and joins its thread (execution thread,
    // before it frees the tables; no lock held).
    std::function<void()> StopPollingThread;

    // --- Server thread ---
    // The RPC server thread's body: binds OwnRpcPort and serves requests until
    // ServerStop is set, looking at it at least once a second.
    std::function<void()> ServerThread;

    // --- Execution thread ---
    // Runs the object's program from its program counter; CurrentProgram is set.
    std::function<int(TRtObject& object)> RunObjectProgram;
    // The steps of a cycle, in the order RunCycle calls them
    // (start/ExecutionLoop.h): the button device codes the app data noted
    // (empty: absent), the input queue, the scheduler step of an ordinary
    // cycle (it runs the queued programs; the loop paces it and hands it its
    // record, schedule/LoopState.h, null outside the loop), output building.
    std::function<void()> ApplyRoutedDeviceCodes;
    std::function<void()> ProcessInputQueue;
    std::function<void(TLoopState* loop)> SchedulerStep;
    std::function<void()> BuildOutputCommands;
    // Writes the state file when execution stops.
    std::function<void()> WriteStateFile;

    // --- Main thread ---
    // Sends the pending output queue entries to devices and clients.
    std::function<void()> RunOutputSender;
    // Every pass: asks the device-call thread to send again the value calls
    // its peer did not answer (at most every few seconds, only while some wait).
    std::function<void()> RetryDeviceCalls;
    // Number of signed-on visualisation clients.
    std::function<int()> VisuClientCount;
    // Pushes visibility changes, info texts and (when DeviceStatusChanged) device states.
    std::function<void()> PushClientChanges;
    // Tells every signed-on client that execution ended (execution thread).
    std::function<void()> NotifyExecutionEnded;
    // The quit path, before the threads are ended: calls to peers (the
    // unregistration, the end of execution to the clients, the last outputs)
    // still unanswered a moment later are given up. Unset: nothing.
    std::function<void()> BeginQuit;

    // --- Device calls ---
    // Runs a piece of start-up or re-registration work on the device-call
    // thread, behind the calls queued before it, so the main loop and the
    // execution thread never wait for a silent peer. Unset: runs it at once
    // on the calling thread.
    std::function<void(std::function<void()> work)> RunOnDeviceCallThread;
    // Refreshes the addresses of the callback peers named by host name.
    std::function<void()> ResolveCallbackPeers;
    // "init" with the engine's callback address on one of CentralPorts; a null
    // interface means the default central (HDWIP=). 1 accepted, 0 refused (a
    // fault or an HTTP error status), -2 never reached (no connection), -1
    // sent and no answer read or understood: the central may have taken it.
    std::function<int(const TInterfaceInfo* iface, int port)> CentralInit;
    // "init" with an empty interface id: unregisters on that port. The
    // unregistrations of one end of execution run at once, each on a thread
    // of its own.
    std::function<bool(const TInterfaceInfo* iface, int port)> CentralUnregister;
    // A cheap look at a port where "init" was accepted, over a connection
    // kept open between looks: 0 no answer (the central is down or silent),
    // 1 it answers on the same connection (or cannot tell), 2 it answers, but
    // the connection kept since the last look was closed by the central (it
    // restarted and lost the registration). Unset: no looks.
    std::function<int(const TInterfaceInfo* iface, int port)> LookAtCentral;
    std::function<void(const TInterfaceInfo& iface)> SendRcvCcuData;
    std::function<void(const TInterfaceInfo& iface)> SendSetCentState;
    // "setinterface" to the process that asked with "getinterfaces".
    std::function<void(const TInterfaceInfo& iface, const TInterfaceRequest& request)> SendSetInterface;
    // "command" to an EnOcean gateway ("START", "STOP").
    std::function<void(const TInterfaceInfo& iface, const std::string& command)> SendGatewayCommand;
    // "controlinfo" [key, value] to an engine-control module.
    std::function<void(const TModule& module, const std::string& key, int value)> SendControlInfo;

    // --- Scheduler services (execution thread) ---
    // Runs one periodic device job whose timer mask is due (rain counter,
    // counter statistics); TimerBits tells the period boundaries.
    std::function<void(const TPeriodicDeviceJob& job)> RunPeriodicDeviceJob;
    // Every 5 s: starts the mail thread for the oldest queued mail when mail
    // is queued and no mail thread runs.
    std::function<void()> StartMailThreadIfQueued;
    // Every minute: signs off the app connections silent for 31 s or more
    // and counts the signed-on ones anew.
    std::function<void()> SignOffSilentApps;

    // --- Job slots (the job statement, execution thread); empty: absent ---
    // The job statement then writes a log line and ends the run.
    // Starts the job thread when it is not running.
    std::function<void()> StartJobThread;
    // Takes a free slot among the slots the job statement may use, as one
    // atomic step; -1 when every one is busy.
    std::function<int()> TakeFreeSlot;
    // Fills the taken slot for a job of the kind (17 web request, 32 SMS, 241
    // write and 242 read a central system variable) from the arguments at the
    // program counter (after the kind byte), the running program as its owner,
    // owner written last. 0 on success; a negative code when arguments are
    // missing, after which the slot is free again.
    std::function<int(int slot, int kind, TRtObject& owner)> FillSlot;

    // --- Receivers of the value setter (any thread that sets values) ---
    // App connections, empty: absent. Every change of a variable with VS=
    // bits in 59 is built into an app change entry ("name=...%06") and handed
    // over; the receiver appends it to its signed-on connections and keeps
    // their limits. Called with ValueLock held: it must not block.
    std::function<void(const std::string& entry)> AppChangeSink;
    // Direct output of one variable to its device datapoint (mode 0: the
    // variable's own value under its VY= datapoint). Returns 1 when queued.
    // Called with ValueLock held inside a TOutputDeferral (OutputDeferral.h):
    // it must not wait; the default appends when the deferral ends.
    std::function<int(TRtVariable* var, int mode)> QueueOutputValue;

    // --- History service, null: absent ---
    // The client of "opendb" and "writehist"; only the history sender thread
    // calls it (logs/HistorySender.h).
    std::shared_ptr<THistoryService> HistoryService;
    // A line about the history sender (the minute's count of waiting and
    // dropped records): the system log at level 1 while it is on, standard
    // error otherwise. Called on the sender thread.
    std::function<void(const std::string& detail)> HistoryNotice;
    // A line of the system log about the history that the user must see
    // (the service cannot store): forced past the log switch, at level 1.
    // Called on the sender thread.
    std::function<void(const std::string& message, const std::string& detail)> HistorySysLog;
};

// The registry; defaults until replaced.
TEngineSteps& EngineSteps();
// Puts every entry back to its default.
void ResetEngineSteps();
// The defaults (start/EngineStepDefaults.cpp).
TEngineSteps DefaultEngineSteps();

// The server thread's body while no RPC server is installed: waits for ServerStop.
void IdleServerThread();
