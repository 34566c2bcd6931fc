// The engine's services: what the engine needs of the RPC side (the server
// thread, device calls, client pushes, polling, jobs, mail, apps, the history
// service), as one interface the RPC side implements (TEngineRpc) and hands
// to the engine at its start (RunEngine). Core tests run with the
// no-services implementation (TNoEngineServices below) or a test
// implementation derived from it. Every member is pure: a service added here
// fails to compile until each implementation has it (TEngineRpc is final;
// the no-services one is made as the default, so it cannot stay abstract).
//
// The engine's own steps are no services: they are called directly, with
// test hooks on the run's record (start/EngineRunSteps.h) and the loop's
// (schedule/LoopState.h).
//
// Project state (what a part keeps per loaded project) plugs in through
// AddProjectStateHooks (ProjectStateHooks.h).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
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

class THistoryService;

class TEngineServices {
public:
    virtual ~TEngineServices() = default;

    // --- Server thread ---
    // The RPC server thread's body: binds OwnRpcPort and serves requests until
    // ServerStop is set, looking at it at least once a second.
    virtual void ServeUntilStopped() = 0;

    // --- Polling ---
    // Starts the datapoint polling thread (one pass of reads).
    virtual void StartPollingThread() = 0;
    // Reads every polled datapoint once, on the calling thread (the
    // device-call thread, before the registration): a slow central leaves
    // the rest for ReadDeferredDatapoints.
    virtual void ReadAllDatapoints() = 0;
    // The reads ReadAllDatapoints left, after the registration.
    virtual void ReadDeferredDatapoints() = 0;
    // After a new registration on one port (interface index, -1 for the
    // default central; the standard port), on the device-call thread: the
    // held value calls go out first, then the port's polled datapoints are
    // read; a datapoint whose held call still waits is read once that call
    // was answered, so the value set while the central was away wins.
    virtual void ReadPortDatapoints(int interfaceIndex, int port) = 0;
    // Ends a running polling pass and joins its thread (execution thread,
    // before it frees the tables; no lock held).
    virtual void StopPollingThread() = 0;

    // --- Main thread ---
    // Sends the pending output queue entries to devices and clients.
    virtual void RunOutputSender() = 0;
    // Every pass: asks the device-call thread to send again the value calls
    // its peer did not answer (at most every few seconds, only while some wait).
    virtual void RetryDeviceCalls() = 0;
    // Number of signed-on visualisation clients.
    virtual int VisuClientCount() = 0;
    // Pushes visibility changes, info texts and (when DeviceStatusChanged) device states.
    virtual void PushClientChanges() = 0;
    // Tells every signed-on client that execution ended (execution thread).
    virtual void NotifyExecutionEnded() = 0;
    // The quit path, before the threads are ended: calls to peers (the
    // unregistration, the end of execution to the clients, the last outputs)
    // still unanswered a moment later are given up.
    virtual void BeginQuit() = 0;
    // The end of execution, before the system log closes: in a quit, the
    // device calls that waited are dropped (none is held or sent after it),
    // and one line says how many.
    virtual void NoteDeviceCallsDroppedByQuit() = 0;

    // --- Device calls ---
    // Runs a piece of start-up or re-registration work on the device-call
    // thread, behind the calls queued before it, so the main loop and the
    // execution thread never wait for a silent peer (without one: at once, on
    // the calling thread).
    virtual void RunOnDeviceCallThread(std::function<void()> work) = 0;
    // Refreshes the addresses of the callback peers named by host name.
    virtual void ResolveCallbackPeers() = 0;
    // "init" with the engine's callback address on one of CentralPorts; a null
    // interface means the default central (HDWIP=). 1 accepted, 0 refused (a
    // fault or an HTTP error status), -2 never reached (no connection), -1
    // sent and no answer read or understood: the central may have taken it.
    virtual int CentralInit(const TInterfaceInfo* iface, int port) = 0;
    // A cheap look at a port where "init" was accepted, with a short reply
    // limit: 0 no answer (the central is down or silent), 1 the registration
    // stands (the central proved it, or kept the connection of the last
    // look), 2 the registration is lost (the central answered without it, or
    // restarted), 3 the central answers and cannot show the registration
    // (the keeper renews it at a long period), 4 the central answers and its
    // proof did not come in time, with no sign of a restart (a sign, not a
    // proof: the keeper decides). A look given up by the quit says 1.
    virtual int LookAtCentral(const TInterfaceInfo* iface, int port) = 0;
    // Waits up to ms, without a call, until the central closes the connection
    // kept from the last look at that port (it restarted, or closes idle
    // connections: a look is due; true) or wakeFd becomes readable (false).
    // Without a kept connection it waits for wakeFd alone.
    virtual bool WaitCentralConnectionClosed(const TInterfaceInfo* iface, int port, int ms, int wakeFd) = 0;
    // For the system log: a look found the registration on that port lost
    // (down: the central did not answer), and a registration made again
    // after such a loss, unregistered for that long.
    virtual void NoteRegistrationLost(const TInterfaceInfo* iface, int port, bool down) = 0;
    virtual void NoteRegistrationRenewed(const TInterfaceInfo* iface, int port,
                                         std::chrono::milliseconds unregistered) = 0;
    // For the system log: a look's proof did not come in time and the
    // registration is made once more, as it may have been lost.
    virtual void NoteRegistrationUnproved(const TInterfaceInfo* iface, int port) = 0;
    // "init" with an empty interface id: unregisters on that port. The
    // unregistrations of one end of execution run at once, each on a thread
    // of its own.
    virtual bool CentralUnregister(const TInterfaceInfo* iface, int port) = 0;
    virtual void SendRcvCcuData(const TInterfaceInfo& iface) = 0;
    virtual void SendSetCentState(const TInterfaceInfo& iface) = 0;
    // "setinterface" to the process that asked with "getinterfaces".
    virtual void SendSetInterface(const TInterfaceInfo& iface, const TInterfaceRequest& request) = 0;
    // "command" to an EnOcean gateway ("START", "STOP").
    virtual void SendGatewayCommand(const TInterfaceInfo& iface, const std::string& command) = 0;
    // "controlinfo" [key, value] to an engine-control module.
    virtual void SendControlInfo(const TModule& module, const std::string& key, int value) = 0;

    // --- Scheduler services (execution thread) ---
    // Every 5 s: starts the mail thread for the oldest queued mail when mail
    // is queued and no mail thread runs.
    virtual void StartMailThreadIfQueued() = 0;
    // Every minute: signs off the app connections silent for 31 s or more
    // and counts the signed-on ones anew.
    virtual void SignOffSilentApps() = 0;

    // --- Apps ---
    // The cycle's first step: applies the button device codes the app data
    // noted (execution thread).
    virtual void ApplyRoutedDeviceCodes() = 0;
    // Every change of a variable with VS= bits in 59 is built into an app
    // change entry ("name=...%06") and handed over; the receiver appends it
    // to its signed-on connections and keeps their limits. Called with
    // ValueLock held: it must not block.
    virtual void AppendAppChange(const std::string& entry) = 0;

    // --- Job slots (the job statement, execution thread) ---
    // Starts the job thread when it is not running; false when this engine
    // runs no jobs (the job statement then writes a log line and ends the run).
    virtual bool StartJobThread() = 0;
    // Takes a free slot among the slots the job statement may use, as one
    // atomic step; -1 when every one is busy.
    virtual int TakeFreeSlot() = 0;
    // Fills the taken slot for a job of the kind (17 web request, 32 SMS, 241
    // write and 242 read a central system variable) from the arguments at the
    // program counter (after the kind byte), the running program as its owner,
    // owner written last. 0 on success; a negative code when arguments are
    // missing, after which the slot is free again.
    virtual int FillSlot(int slot, int kind, TRtObject& owner) = 0;

    // --- History service ---
    // The client of "opendb" and "writehist"; only the history sender thread
    // calls it (logs/HistorySender.h). Null: the engine has none, and the
    // sender's every attempt fails.
    virtual std::shared_ptr<THistoryService> HistoryService() = 0;
    // A line about the history sender (the minute's count of waiting and
    // dropped records): the system log at level 1 while it is on, standard
    // error otherwise. Called on the sender thread.
    virtual void HistoryNotice(const std::string& detail) = 0;
    // A line of the system log about the history that the user must see (the
    // service cannot store): forced past the log switch, at level 1. Called
    // on the sender thread.
    virtual void HistorySysLog(const std::string& message, const std::string& detail) = 0;
};

// The services of the engine that runs: those handed to RunEngine while it
// runs (or to a test's TEngineServicesInUse), the no-services ones otherwise.
// Read from any thread.
TEngineServices& EngineServices();

// Hands services to the engine's parts for the object's life, then the ones
// in use before. Made on one thread while no engine thread runs.
class TEngineServicesInUse {
public:
    explicit TEngineServicesInUse(TEngineServices& services);
    ~TEngineServicesInUse();
    TEngineServicesInUse(const TEngineServicesInUse&) = delete;
    TEngineServicesInUse& operator=(const TEngineServicesInUse&) = delete;

private:
    TEngineServices* previous_;
};

// The server thread's body without an RPC server: waits for ServerStop.
void IdleServerThread();

// The engine without an RPC side (core tests, benchmarks): no server, no
// device calls, no clients, no jobs, no mail, no apps, no history service and
// no system log for its lines (the sender's notices go to standard error).
// Tests derive from it to stand in for the services they watch.
class TNoEngineServices : public TEngineServices {
public:
    void ServeUntilStopped() override { IdleServerThread(); }
    void StartPollingThread() override {}
    void ReadAllDatapoints() override {}
    void ReadDeferredDatapoints() override {}
    void ReadPortDatapoints(int, int) override {}
    void StopPollingThread() override {}
    void RunOutputSender() override {}
    void RetryDeviceCalls() override {}
    int VisuClientCount() override { return 0; }
    void PushClientChanges() override {}
    void NotifyExecutionEnded() override {}
    void BeginQuit() override {}
    void RunOnDeviceCallThread(std::function<void()> work) override { work(); }
    void ResolveCallbackPeers() override {}
    int CentralInit(const TInterfaceInfo*, int) override { return 0; }
    int LookAtCentral(const TInterfaceInfo*, int) override { return 1; }
    bool WaitCentralConnectionClosed(const TInterfaceInfo*, int, int, int) override { return false; }
    void NoteRegistrationLost(const TInterfaceInfo*, int, bool) override {}
    void NoteRegistrationRenewed(const TInterfaceInfo*, int, std::chrono::milliseconds) override {}
    void NoteRegistrationUnproved(const TInterfaceInfo*, int) override {}
    void NoteDeviceCallsDroppedByQuit() override {}
    bool CentralUnregister(const TInterfaceInfo*, int) override { return false; }
    void SendRcvCcuData(const TInterfaceInfo&) override {}
    void SendSetCentState(const TInterfaceInfo&) override {}
    void SendSetInterface(const TInterfaceInfo&, const TInterfaceRequest&) override {}
    void SendGatewayCommand(const TInterfaceInfo&, const std::string&) override {}
    void SendControlInfo(const TModule&, const std::string&, int) override {}
    void StartMailThreadIfQueued() override {}
    void SignOffSilentApps() override {}
    void ApplyRoutedDeviceCodes() override {}
    void AppendAppChange(const std::string&) override {}
    bool StartJobThread() override { return false; }
    int TakeFreeSlot() override { return -1; }
    int FillSlot(int, int, TRtObject&) override { return -1; }
    std::shared_ptr<THistoryService> HistoryService() override { return nullptr; }
    void HistoryNotice(const std::string& detail) override;
    void HistorySysLog(const std::string&, const std::string&) override {}
};
