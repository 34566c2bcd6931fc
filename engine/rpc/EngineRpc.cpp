#include "engine/rpc/EngineRpc.h"

#include "engine/core/file/EngineConfig.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/EngineSteps.h"
#include "engine/rpc/AppServices.h"
#include "engine/rpc/VisuClientSlots.h"

#include <cstdio>

namespace {

constexpr int kDefaultPort = 2110;
constexpr int kBacklog = 100;
constexpr int kRoundMs = 1000;

} // namespace

TEngineRpc::TEngineRpc() : methods_(server_) {
    EngineSteps().ServerThread = [this] { ServeUntilStopped(); };
    EngineSteps().VisuClientCount = [] { return CurrentVisuClientCount(); };
    InstallAppServices();
}

TEngineRpc::~TEngineRpc() {
    RemoveAppServices();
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
