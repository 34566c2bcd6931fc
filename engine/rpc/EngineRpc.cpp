#include "engine/rpc/EngineRpc.h"

#include "engine/core/EngineFlags.h"
#include "engine/core/EngineSteps.h"
#include "engine/core/ProjectStateHooks.h"
#include "engine/core/Tables.h"
#include "engine/core/file/EngineConfig.h"
#include "engine/rpc/CallerTrust.h"
#include "engine/rpc/ClientPushes.h"
#include "engine/rpc/DeviceCalls.h"
#include "engine/rpc/HistoryClient.h"
#include "engine/rpc/OutputSender.h"
#include "engine/rpc/PeerCall.h"
#include "engine/rpc/VisuClientSlots.h"
#include "engine/rpc/VisuSignOn.h"
#include "engine/rpc/WorkFile.h"
#include "engine/core/macro/MacroFiles.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

namespace {

constexpr int kDefaultPort = 2110;
constexpr int kBacklog = 100;
constexpr int kRoundMs = 1000;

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

bool SignedOnCheck(const std::string& address) {
    return SignedOnClientAt(address);
}

constexpr const char* kClientSlotsHooks = "client slots";

void InstallDeviceCalls(TEngineSteps& steps) {
    steps.CentralInit = [](const TInterfaceInfo* iface, int port) { return rpcInit(iface, port, true) == 1; };
    steps.CentralUnregister = [](const TInterfaceInfo* iface, int port) {
        return rpcInit(iface, port, false) == 1;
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
}

} // namespace

TEngineRpc::TEngineRpc() : methods_(server_) {
    LoadPeerPortMap();
    server_.setPrivilegedPeer(IsPrivilegedPeer);
    previous_ = EngineSteps();
    TEngineSteps& steps = EngineSteps();
    steps.ServerThread = [this] { ServeUntilStopped(); };
    steps.VisuClientCount = [] { return ActiveVisuClientCount(); };
    steps.RunOutputSender = sendOutputQueue;
    steps.PushClientChanges = PushClientChanges;
    steps.NotifyExecutionEnded = pushEngineEnd;
    steps.HistoryService = std::make_shared<THistoryClient>();
    InstallDeviceCalls(steps);
    AddProjectStateHooks({.Name = kClientSlotsHooks, .Init = ResetVisuClientSlots});
    SetSignedOnCheck(SignedOnCheck);
    SetDataFileCloser(&CloseMacroFileAt);
    wakeTarget.store(&server_);
    SetServerStopWaker(WakeServer);
}

TEngineRpc::~TEngineRpc() {
    SetServerStopWaker(nullptr);
    wakeTarget.store(nullptr);
    StopDeviceCallThread();
    SetSignedOnCheck(nullptr);
    SetDataFileCloser(nullptr);
    RemoveProjectStateHooks(kClientSlotsHooks);
    TEngineSteps& steps = EngineSteps();
    steps.ServerThread = previous_.ServerThread;
    steps.VisuClientCount = previous_.VisuClientCount;
    steps.RunOutputSender = previous_.RunOutputSender;
    steps.PushClientChanges = previous_.PushClientChanges;
    steps.NotifyExecutionEnded = previous_.NotifyExecutionEnded;
    steps.HistoryService = previous_.HistoryService;
    steps.CentralInit = previous_.CentralInit;
    steps.CentralUnregister = previous_.CentralUnregister;
    steps.SendRcvCcuData = previous_.SendRcvCcuData;
    steps.SendSetCentState = previous_.SendSetCentState;
    steps.SendSetInterface = previous_.SendSetInterface;
    steps.SendGatewayCommand = previous_.SendGatewayCommand;
    steps.SendControlInfo = previous_.SendControlInfo;
}

void TEngineRpc::ServeUntilStopped() {
    int port = OwnRpcPort.load();
    if (port < 1 || port > 65535) port = kDefaultPort;
    if (!server_.bindAndListen(port, kBacklog))
        std::fprintf(stderr, "Dravix: the RPC server cannot listen on port %d\n", port);
    server_.setIntrospection(true);
    while (!ServerStop.load())
        server_.serverWork(kRoundMs);
}
