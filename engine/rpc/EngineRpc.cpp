#include "engine/rpc/EngineRpc.h"

#include "engine/core/EngineFlags.h"
#include "engine/core/EngineSteps.h"
#include "engine/core/Tables.h"
#include "engine/core/file/EngineConfig.h"
#include "engine/rpc/CallerTrust.h"
#include "engine/rpc/VisuClientSlots.h"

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

} // namespace

TEngineRpc::TEngineRpc() : methods_(server_) {
    server_.setPrivilegedPeer(IsPrivilegedPeer);
    EngineSteps().ServerThread = [this] { ServeUntilStopped(); };
    EngineSteps().VisuClientCount = [] { return CurrentVisuClientCount(); };
    wakeTarget.store(&server_);
    SetServerStopWaker(WakeServer);
}

TEngineRpc::~TEngineRpc() {
    SetServerStopWaker(nullptr);
    wakeTarget.store(nullptr);
    EngineSteps().ServerThread = IdleServerThread;
    EngineSteps().VisuClientCount = [] { return 0; };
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
