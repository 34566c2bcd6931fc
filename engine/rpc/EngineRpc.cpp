#include "engine/rpc/EngineRpc.h"

#include "common/NumberParse.h"
#include "common/SchedulerSlice.h"
#include "engine/core/EngineArgs.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/EngineServices.h"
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
#include "engine/rpc/outgoing/RegistrationReads.h"
#include "engine/rpc/served/AppButtonCodes.h"
#include "engine/rpc/served/AppConnections.h"
#include "engine/rpc/served/AppServices.h"
#include "engine/rpc/served/CallbackPeers.h"
#include "engine/rpc/served/CallerAccess.h"
#include "engine/rpc/served/CallerTrust.h"
#include "engine/rpc/served/ProofThrottle.h"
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
#include <set>
#include <shared_mutex>
#include <string_view>
#include <thread>
#include <type_traits>

namespace {

constexpr int kDefaultPort = 2110;
constexpr int kBacklog = 100;
constexpr int kRoundMs = 1000;
constexpr int kScriptInterfacePort = 8181;

// Connections are read, parsed and answered on I/O threads (the reads run there too,
// the other calls one at a time on the server thread): DRAVIX_RPC_IO_THREADS (1 to 64)
// fixes their count; else one per core (at least 2, at most 8) to start with, and one
// more for each further connection, up to eight per core (at most 64); such a further
// one ends when it has served no connection for 10 s. Idle ones sleep in the kernel. A thread serving two connections keeps the second waiting while it
// answers the first (16 connections on eight threads: a third fewer calls than on
// sixteen), and on a machine whose cores are taken each thread is one task among the
// others, so fewer threads than connections leave them fewer turns than a server with
// a thread per connection gets.
struct TRpcIoThreads {
    int start;
    int most;
};

TRpcIoThreads RpcIoThreads() {
    if (const char* text = std::getenv("DRAVIX_RPC_IO_THREADS")) {
        const std::string_view given(text);
        const LeadingInteger count = ReadLeadingInteger(given); // as strtol: blanks and a sign before
        if (count.read && count.end == given.size() && count.value >= 1 && count.value <= 64)
            return {static_cast<int>(count.value), static_cast<int>(count.value)};
        WriteSysLog(1, "Error - DRAVIX_RPC_IO_THREADS: no number from 1 to 64 ", text);
    }
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return {std::clamp(cores, 2, 8), std::clamp(8 * cores, 2, 64)};
}

constexpr int kLargeBlock = 256 << 10;

// The server whose wait a stop request ends.
std::atomic<XmlRpc::XmlRpcServer*> wakeTarget{nullptr};

void WakeServer() {
    if (XmlRpc::XmlRpcServer* server = wakeTarget.load()) server->wake();
}

TClientTrust SignedOnCheck(const std::string& address) {
    return ClientTrustAt(address);
}

constexpr const char* kClientSlotsHooks = "client slots";
constexpr const char* kJobSlotsHooks = "job slots";

// Where the jobs go: DRAVIX_SMS_GATEWAY (the SMS gateway's "https://"
// address), DRAVIX_CA_FILE (certificate authorities to trust instead of the
// system's), and the script interface's port through DRAVIX_PEER_PORTS; the
// job slots are reset at every engine initialisation.
void SetUpJobs() {
    SetScriptInterfacePort(MappedPeerPort(kScriptInterfacePort));
    const char* gateway = std::getenv("DRAVIX_SMS_GATEWAY");
    SetSmsGatewayAddress(gateway ? gateway : "");
    const char* caFile = std::getenv("DRAVIX_CA_FILE");
    net::SetTlsTrustFile(caFile ? caFile : "");
    AddProjectStateHooks({.Name = kJobSlotsHooks, .Init = ResetJobSlotsForNewRun});
}

// "interface X on port P (host:port)" or "the central on port P (host:port)":
// the central's port, and the address and port the call goes to
// (DRAVIX_PEER_PORTS may move it).
std::string InitDetail(const TInterfaceInfo* iface, int port) {
    const std::string who = iface ? "interface " + iface->Name : std::string("the central");
    const std::string target = InitTarget(iface, port);
    if (target.empty()) return who + " on port " + std::to_string(port);
    return who + " on port " + std::to_string(port) + " (" + target.substr(0, target.rfind(':')) + ":" +
           std::to_string(MappedPeerPort(port)) + ")";
}

std::string PortKey(const TInterfaceInfo* iface, int port) {
    return (iface ? "interface " + iface->Name : std::string("the central")) + ":" + std::to_string(port);
}

std::mutex outcomeMutex; // leaf: guards the two below
std::map<std::string, TInitOutcome> lastOutcome;
std::set<std::string> lostPorts; // their renewal has a line of its own

// The outcome of an "init" in the system log: a failure when it differs
// from the port's last one (a port retried every few seconds writes one line
// until something changes), and the acceptance that follows failures (unless
// it renews a lost registration: that line says so).
void NoteInitOutcome(const TInterfaceInfo* iface, int port, TInitOutcome outcome) {
    const std::string key = PortKey(iface, port);
    {
        std::lock_guard lock(outcomeMutex);
        const auto before = lastOutcome.find(key);
        const bool changed =
            before == lastOutcome.end() ? outcome != TInitOutcome::Accepted : before->second != outcome;
        lastOutcome[key] = outcome;
        if (!changed || (outcome == TInitOutcome::Accepted && lostPorts.contains(key))) return;
    }
    const std::string detail = InitDetail(iface, port);
    switch (outcome) {
    case TInitOutcome::Accepted:
        WriteRegistrationLine("Registration taken: \"init\" accepted by ", detail);
        break;
    case TInitOutcome::Refused:
        WriteRegistrationLine("Registration failed: \"init\" not accepted by ", detail);
        break;
    case TInitOutcome::NotReached:
        WriteRegistrationLine("Registration failed: \"init\" did not reach ", detail);
        break;
    case TInitOutcome::NotAnswered:
        WriteRegistrationLine("Registration failed: \"init\" not answered by ", detail);
        break;
    }
}

} // namespace

// Every service of the interface is implemented here.
static_assert(!std::is_abstract_v<TEngineRpc>);

TEngineRpc::TEngineRpc() : doors_(server_), methods_(doors_) {
    LoadPeerPortMap();
    // Local programs, trusted networks, proved users and the configured central and
    // interfaces are never pushed out of the connection table by strangers, and
    // places are kept for them.
    server_.setPrivilegedPeer(IsEntitledPeer);
    // Another address never closes a connection of this machine's programs or of
    // the central; every other caller with rights holds a share of the places.
    server_.setKeptPeer([](const std::string& address) { return IsLocalAddress(address) || IsConfiguredPeer(address); });
    // Only this machine's programs have requests read ahead: every other caller
    // has at most one call waiting for the engine.
    server_.setReadAheadPeer(IsLocalAddress);
    // What callers without rights send and are answered shares one budget (the
    // server's default, a few tens of MB); local, trusted and proved callers and
    // the central are not counted.
    server_.setStrangerPeer(IsStrangerPeer);
    // A large request's buffers go back to the system when it is answered:
    // without a fixed threshold each I/O thread's heap keeps the largest a
    // caller sent.
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    history_ = std::make_shared<THistoryClient>();
    SetPollSettings(DefaultPollSettings());
    AddProjectStateHooks({.Name = kClientSlotsHooks,
                          .Loaded = ForgetRightsOfPreviousProject,
                          .Init = [] {
                              ResetVisuClientSlots();
                              // the addresses that proved a user or the apps before, also in an earlier run
                              LoadProofThrottleFile(ProofThrottleFilePath(EngineFilePath));
                          }});
    SetUpJobs();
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
    SetSignedOnCheck(nullptr);
    AllowPeerCalls();
    SetDataFileCloser(nullptr);
    RemoveProjectStateHooks(kClientSlotsHooks);
}

void TEngineRpc::StartPollingThread() {
    startPollThread();
}

void TEngineRpc::ReadAllDatapoints() {
    readFirstDatapoints();
}

void TEngineRpc::ReadDeferredDatapoints() {
    readDeferredDatapoints();
}

void TEngineRpc::ReadPortDatapoints(int interfaceIndex, int port) {
    ReadPortAfterRegistration(interfaceIndex, port);
}

void TEngineRpc::StopPollingThread() {
    StopPollThread();
}

void TEngineRpc::RunOutputSender() {
    sendOutputQueue();
}

void TEngineRpc::RetryDeviceCalls() {
    RetryHeldDeviceCalls();
}

int TEngineRpc::VisuClientCount() {
    return ActiveVisuClientCount();
}

void TEngineRpc::PushClientChanges() {
    ::PushClientChanges();
}

void TEngineRpc::NotifyExecutionEnded() {
    pushEngineEnd();
    GraceLastPeerCalls(PeerQuitGraceMs);
}

void TEngineRpc::BeginQuit() {
    GiveUpPeerCallsAfter(PeerQuitGraceMs);
    FinishMailsForQuit();
}

void TEngineRpc::NoteDeviceCallsDroppedByQuit() {
    WriteDeviceCallsDroppedByQuit();
}

void TEngineRpc::RunOnDeviceCallThread(std::function<void()> work) {
    PostDeviceCallWork(std::move(work));
}

void TEngineRpc::ResolveCallbackPeers() {
    ResolveCallbackPeerHosts();
}

int TEngineRpc::CentralInit(const TInterfaceInfo* iface, int port) {
    const TInitOutcome outcome = rpcInit(iface, port, true);
    NoteInitOutcome(iface, port, outcome);
    if (outcome == TInitOutcome::Accepted) return 1;
    // Only a registration the peer may have taken is withdrawn at the end.
    return outcome == TInitOutcome::NotAnswered ? -1 : outcome == TInitOutcome::NotReached ? -2 : 0;
}

int TEngineRpc::LookAtCentral(const TInterfaceInfo* iface, int port) {
    return rpcLookAtCentral(iface, port);
}

void TEngineRpc::NoteRegistrationLost(const TInterfaceInfo* iface, int port, bool down) {
    {
        std::lock_guard lock(outcomeMutex);
        lostPorts.insert(PortKey(iface, port));
    }
    WriteRegistrationLine(down ? "Registration lost: no answer from " : "Registration lost: not held by ",
                          InitDetail(iface, port));
}

void TEngineRpc::NoteRegistrationRenewed(const TInterfaceInfo* iface, int port,
                                         std::chrono::milliseconds unregistered) {
    {
        std::lock_guard lock(outcomeMutex);
        lostPorts.erase(PortKey(iface, port));
    }
    const long long tenths = (unregistered.count() + 50) / 100;
    WriteRegistrationLine("Registration renewed after " + std::to_string(tenths / 10) + "." +
                              std::to_string(tenths % 10) + " s unregistered: \"init\" accepted by ",
                          InitDetail(iface, port));
}

void TEngineRpc::NoteRegistrationUnproved(const TInterfaceInfo* iface, int port) {
    WriteRegistrationLine("Registration unproved: no \"PONG\" in time (late, or lost without a restart); "
                          "\"init\" sent once more to ",
                          InitDetail(iface, port));
}

bool TEngineRpc::WaitCentralConnectionClosed(const TInterfaceInfo* iface, int port, int ms, int wakeFd) {
    return rpcWaitKeptConnectionClosed(iface, port, ms, wakeFd);
}

bool TEngineRpc::CentralUnregister(const TInterfaceInfo* iface, int port) {
    const TInitOutcome outcome = rpcInit(iface, port, false);
    if (outcome == TInitOutcome::Accepted) return true;
    WriteRegistrationLine(outcome == TInitOutcome::Refused
                              ? "Unregistration refused: \"init\" with an empty id by "
                          : outcome == TInitOutcome::NotReached
                              ? "Unregistration failed: \"init\" with an empty id did not reach "
                              : "Unregistration not answered: \"init\" with an empty id to ",
                          InitDetail(iface, port));
    return false;
}

void TEngineRpc::SendRcvCcuData(const TInterfaceInfo& iface) {
    rpcRcvCcuData(iface);
}

void TEngineRpc::SendSetCentState(const TInterfaceInfo& iface) {
    rpcSetCentState(iface);
}

void TEngineRpc::SendSetInterface(const TInterfaceInfo& iface, const TInterfaceRequest& request) {
    rpcSetInterface(iface, request.Address);
}

void TEngineRpc::SendGatewayCommand(const TInterfaceInfo& iface, const std::string& command) {
    rpcCommand(iface, command);
}

void TEngineRpc::SendControlInfo(const TModule& module, const std::string& key, int value) {
    rpcControlInfo(module.Address + ":" + module.Port, key, value);
}

// The scheduler's mail step: the mail thread for the oldest queued mail.
void TEngineRpc::StartMailThreadIfQueued() {
    if (MailQueueLast.load() >= 0) startMailThread();
}

void TEngineRpc::SignOffSilentApps() {
    ::SignOffSilentApps();
}

void TEngineRpc::ApplyRoutedDeviceCodes() {
    ApplyRoutedButtonDeviceCodes();
}

void TEngineRpc::AppendAppChange(const std::string& entry) {
    ::AppendAppChange(entry);
}

// The job slots as the job statement uses them.
bool TEngineRpc::StartJobThread() {
    startJobThread();
    return true;
}

int TEngineRpc::TakeFreeSlot() {
    return TakeJobSlot(kLastStatementSlot);
}

int TEngineRpc::FillSlot(int slot, int kind, TRtObject& owner) {
    return FillJobSlot(slot, kind, owner);
}

std::shared_ptr<THistoryService> TEngineRpc::HistoryService() {
    return history_;
}

void TEngineRpc::HistoryNotice(const std::string& detail) {
    if (SysLogOn.load())
        WriteSysLog(1, "History service: ", detail);
    else
        std::fprintf(stderr, "Dravix: history service: %s\n", detail.c_str());
}

void TEngineRpc::HistorySysLog(const std::string& message, const std::string& detail) {
    WriteSysLog(1, message, detail, true);
}

void TEngineRpc::ServeUntilStopped() {
    int port = OwnRpcPort.load();
    if (port < 1 || port > 65535) port = kDefaultPort;
    if (!server_.bindAndListen(port, kBacklog)) {
        EndForUnusablePort(port);
        return;
    }
    server_.setIntrospection(true);
    const TRpcIoThreads ioThreads = RpcIoThreads();
    server_.setIoThreads(ioThreads.start);
    server_.setMaxIoThreads(ioThreads.most);
    // A busy machine lets the server and I/O threads answer soon after a request
    // wakes them (DRAVIX_RPC_SHORT_SLICE=0: the kernel's default slice).
    server_.setShortSlice(ShortSliceWanted());
    while (!ServerStop.load())
        server_.serverWork(kRoundMs);
    server_.stopIoThreads();
}
