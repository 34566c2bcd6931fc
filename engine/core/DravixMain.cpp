// Dravix, the runtime engine: Dravix [engine file [NOHDW]]
#include <string>
#include <vector>

#include "engine/core/EngineMain.h"

int main(int argc, char** argv) {
    InstallQuitSignals();
    // Engine steps of other libraries (RPC server, device calls, client
    // pushes, history service) are installed here, before RunEngine.
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunEngine(args);
}
