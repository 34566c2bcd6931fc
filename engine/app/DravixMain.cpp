// Dravix, the runtime engine: Dravix [engine file [NOHDW]]
#include <string>
#include <vector>

#include "engine/core/start/EngineMain.h"
#include "engine/rpc/EngineRpc.h"

int main(int argc, char** argv) {
    InstallQuitSignals();
    // Engine steps of other libraries (RPC server, device calls, client
    // pushes, history service) are installed here, before RunEngine.
    TEngineRpc rpc; // the RPC server and its served methods
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunEngine(args);
}
