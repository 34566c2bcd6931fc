#include "engine/rpc/EngineRpc.h"

#include "common/NumberParse.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/EngineSteps.h"
#include "engine/core/ProjectStateHooks.h"
#include "engine/core/Tables.h"
#include "engine/core/jobs/Jobs.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/macro/MacroFiles.h"
#include "engine/core/macro/MailQueue.h"
#include "engine/core/mail/MailJobs.h"
#include "engine/net/TlsClient.h"
#include "engine/rpc/UnusablePort.h"
#include "engine/rpc/outgoing/ClientPushes.h"
#include "engine/rpc/outgoing/DatapointPolling.h"
#include "engine/rpc/outgoing/DeviceCalls.h"
#include "engine/rpc/outgoing/HistoryClient.h"
#include "engine/rpc/outgoing/OutgoingCall.h"
#include "engine/rpc/outgoing/OutputSender.h"
#include "engine/rpc/served/AppServices.h"
#include "engine/rpc/served/CallbackPeers.h"
#include "engine/rpc/served/CallerAccess.h"
#include "engine/rpc/served/CallerTrust.h"
#include "engine/rpc/served/SetMacro.h"
#include "engine/rpc/served/VisuClientSlots.h"
#include "engine/rpc/served/VisuSignOn.h"
#include "engine/rpc/served/WorkFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <thread>

namespace {

constexpr int kDefaultPort = 2110;
constexpr int kBacklog = 100;
constexpr int kRoundMs = 1000;
constexpr int kScriptInterfacePort = 8181;

// Connections are read, parsed and answered on this many I/O threads (the reads run
// there too, the other calls one at a time on the server thread): DRAVIX_RPC_IO_THREADS (1 to 16), else half
// the cores, at least 2 and at most 4.
int RpcIoThreads() {
    if (const char* text = std::getenv("DRAVIX_RPC_IO_THREADS")) {
        const std::string_view given(text);
        const LeadingInteger count = ReadLeadingInteger(given); // as strtol: blanks and a sign before
        if (count.read && count.end == given.size() && count.value >= 1 && count.value <= 16)
            return static_cast<int>(count.value);
        WriteSysLog(1, "Error - DRAVIX_RPC_IO_THREADS: no number from 1 to 16 ", text);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores / 2), 2, 4);
}

constexpr int kLargeBlock = 256 << 10;

// The server whose wait a stop request ends.
std::atomic<XmlRpc::XmlRpcServer*> wakeTarget{nullptr};

void WakeServer() {
    if (XmlRpc::XmlRpcServer* server = wakeTarget.load()) server->wake();
}

// Loopback, signed-on clients and the configured central are never pushed out of
// the connection table by other peers.
bool IsPrivilegedPeer(const std::string& address) {
    if (IsTrustedPeer(address)) return true;
    std::shared_lock tables(EngineLock);
    return !CentralAddress.empty() && address == CentralAddress;
}

TClientTrust SignedOnCheck(const std::string& address) {
    return ClientTrustAt(address);
}

constexpr const char* kClientSlotsHooks = "client slots";
constexpr const char* kJobSlotsHooks = "job slots";

// The job slots as the job statement uses them, and where the jobs go:
// DRAVIX_SMS_GATEWAY (the SMS gateway's "https://" address), DRAVIX_CA_FILE
// (certificate authorities to trust instead of the system's), and the
// script interface's port through DRAVIX_PEER_PORTS.
void InstallJobs(TEngineSteps& steps) {
    SetScriptInterfacePort(MappedPeerPort(kScriptInterfacePort));
    const char* gateway = std::getenv("DRAVIX_SMS_GATEWAY");
    SetSmsGatewayAddress(gateway ? gateway : "");
    const char* caFile = std::getenv("DRAVIX_CA_FILE");
    net::SetTlsTrustFile(caFile ? caFile : "");
    steps.StartJobThread = startJobThread;
    steps.TakeFreeSlot = [] { return TakeJobSlot(kLastStatementSlot); };
    steps.FillSlot = FillJobSlot;
    AddProjectStateHooks({.Name = kJobSlotsHooks, .Init = ResetJobSlotsForNewRun});
}

// The scheduler's mail step: the mail thread for the oldest queued mail.
void InstallMail(TEngineSteps& steps) {
    steps.StartMailThreadIfQueued = [] {
        if (MailQueueLast.load() >= 0) startMailThread();
    };
}

// The outcome of an "init" in the system log: a failure when it differs
// from the port's last one (a port retried every few seconds writes one line
// until something changes), and the acceptance that follows failures.
void NoteInitOutcome(const TInterfaceInfo* iface, int port, TInitOutcome outcome) {
    static std::mutex mutex; // leaf: guards last
    static std::map<std::string, TInitOutcome> last;
    const std::string who = iface ? "interface " + iface->Name : std::string("the central");
    const std::string key = who + ":" + std::to_string(port);
    {
        std::lock_guard lock(mutex);
        const auto before = last.find(key);
        const bool changed = before == last.end() ? outcome != TInitOutcome::Accepted : before->second != outcome;
        last[key] = outcome;
        if (!changed) return;
    }
    const std::string target = InitTarget(iface, port);
    const std::string detail = who + " on port " + std::to_string(port) + (target.empty() ? "" : " (" + target + ")");
    switch (outcome) {
    case TInitOutcome::Accepted:
        WritePeerNotice("Registration taken: \"init\" accepted by ", detail);
        break;
    case TInitOutcome::Refused:
        WritePeerNotice("Registration failed: \"init\" not accepted by ", detail);
        break;
    case TInitOutcome::NotReached:
        WritePeerNotice("Registration failed: \"init\" did not reach ", detail);
        break;
    case TInitOutcome::NotAnswered:
        WritePeerNotice("Registration failed: \"init\" not answered by ", detail);
        break;
    }
}

void InstallDeviceCalls(TEngineSteps& steps) {
    steps.CentralInit = [](const TInterfaceInfo* iface, int port) {
        const TInitOutcome outcome = rpcInit(iface, port, true);
        NoteInitOutcome(iface, port, outcome);
        if (outcome == TInitOutcome::Accepted) return 1;
        // Only a registration the peer may have taken is withdrawn at the end.
        return outcome == TInitOutcome::NotAnswered ? -1 : outcome == TInitOutcome::NotReached ? -2 : 0;
    };
    steps.LookAtCentral = rpcLookAtCentral;
    steps.CentralUnregister = [](const TInterfaceInfo* iface, int port) {
        if (rpcInit(iface, port, false) == TInitOutcome::Accepted) return true;
        WritePeerNotice("Unregistration not answered: \"init\" with an empty id to ",
                        (iface ? "interface " + iface->Name : std::string("the central")) + " on port " +
                            std::to_string(port));
        return false;
    };
    steps.SendRcvCcuData = rpcRcvCcuData;
    steps.SendSetCentState = rpcSetCentState;
    steps.SendSetInterface = [](const TInterfaceInfo& iface, const TInterfaceRequest& request) {
        rpcSetInterface(iface, request.Address);
    };
    steps.SendGatewayCommand = rpcCommand;
    steps.SendControlInfo = [](const TModule& module, const std::string& key, int value) {
        rpcControlInfo(module.Address + ":" + module.Port, key, value);
    };
    steps.RunOnDeviceCallThread = PostDeviceCallWork;
    steps.RetryDeviceCalls = RetryHeldDeviceCalls;
    steps.ResolveCallbackPeers = ResolveCallbackPeerHosts;
}

} // namespace

TEngineRpc::TEngineRpc() : doors_(server_), methods_(doors_) {
    LoadPeerPortMap();
    server_.setPrivilegedPeer(IsPrivilegedPeer);
    // A large request's buffers go back to the system when it is answered:
    // without a fixed threshold each I/O thread's heap keeps the largest a
    // caller sent.
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    previous_ = EngineSteps();
    TEngineSteps& steps = EngineSteps();
    steps.ServerThread = [this] { ServeUntilStopped(); };
    steps.VisuClientCount = [] { return ActiveVisuClientCount(); };
    steps.RunOutputSender = sendOutputQueue;
    steps.PushClientChanges = PushClientChanges;
    steps.NotifyExecutionEnded = pushEngineEnd;
    steps.BeginQuit = [] { GiveUpPeerCallsAfter(PeerQuitGraceMs); };
    steps.HistoryService = std::make_shared<THistoryClient>();
    InstallDeviceCalls(steps);
    InstallDatapointPolling(steps);
    AddProjectStateHooks({.Name = kClientSlotsHooks, .Init = ResetVisuClientSlots});
    InstallJobs(steps);
    InstallMail(steps);
    SetSignedOnCheck(SignedOnCheck);
    const char* trustedNets = std::getenv("DRAVIX_TRUSTED_NETS");
    if (trustedNets != nullptr && !SetTrustedNetworks(trustedNets))
        WriteSysLog(1, "Error - DRAVIX_TRUSTED_NETS: entries that are no network skipped ", trustedNets);
    server_.setBrowserGuard(XmlRpc::browserGuardFromEnvironment());
    SetDataFileCloser(&CloseMacroFileAt);
    wakeTarget.store(&server_);
    SetServerStopWaker(WakeServer);
    InstallAppServices();
}

TEngineRpc::~TEngineRpc() {
    // A quitting engine waits for no silent peer: calls still waiting after
    // this are given up, also the ones the threads below are in.
    GiveUpPeerCallsAfter(PeerQuitGraceMs);
    RemoveAppServices();
    SetServerStopWaker(nullptr);
    wakeTarget.store(nullptr);
    StopPollThread();
    JoinSetMacroThreads();
    StopDeviceCallThread();
    StopClientSenders();
    stopJobThread();
    stopMailThread();
    RemoveProjectStateHooks(kJobSlotsHooks);
    TEngineSteps& steps = EngineSteps();
    steps.StartMailThreadIfQueued = previous_.StartMailThreadIfQueued;
    steps.StartJobThread = previous_.StartJobThread;
    steps.TakeFreeSlot = previous_.TakeFreeSlot;
    steps.FillSlot = previous_.FillSlot;
    SetSignedOnCheck(nullptr);
    AllowPeerCalls();
    SetDataFileCloser(nullptr);
    RemoveProjectStateHooks(kClientSlotsHooks);
    steps.ServerThread = previous_.ServerThread;
    steps.VisuClientCount = previous_.VisuClientCount;
    steps.RunOutputSender = previous_.RunOutputSender;
    steps.PushClientChanges = previous_.PushClientChanges;
    steps.NotifyExecutionEnded = previous_.NotifyExecutionEnded;
    steps.BeginQuit = previous_.BeginQuit;
    steps.HistoryService = previous_.HistoryService;
    steps.CentralInit = previous_.CentralInit;
    steps.CentralUnregister = previous_.CentralUnregister;
    steps.LookAtCentral = previous_.LookAtCentral;
    steps.SendRcvCcuData = previous_.SendRcvCcuData;
    steps.SendSetCentState = previous_.SendSetCentState;
    steps.SendSetInterface = previous_.SendSetInterface;
    steps.SendGatewayCommand = previous_.SendGatewayCommand;
    steps.SendControlInfo = previous_.SendControlInfo;
    steps.RunOnDeviceCallThread = previous_.RunOnDeviceCallThread;
    steps.RetryDeviceCalls = previous_.RetryDeviceCalls;
    steps.ResolveCallbackPeers = previous_.ResolveCallbackPeers;
    steps.StartPollingThread = previous_.StartPollingThread;
    steps.ReadAllDatapoints = previous_.ReadAllDatapoints;
    steps.ReadDeferredDatapoints = previous_.ReadDeferredDatapoints;
    steps.StopPollingThread = previous_.StopPollingThread;
}

void TEngineRpc::ServeUntilStopped() {
    int port = OwnRpcPort.load();
    if (port < 1 || port > 65535) port = kDefaultPort;
    if (!server_.bindAndListen(port, kBacklog)) {
        EndForUnusablePort(port);
        return;
    }
    server_.setIntrospection(true);
    server_.setIoThreads(RpcIoThreads());
    while (!ServerStop.load())
        server_.serverWork(kRoundMs);
    server_.stopIoThreads();
}
