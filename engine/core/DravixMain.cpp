// Dravix, the runtime engine: Dravix [engine file [NOHDW]]
#include <string>
#include <vector>

#include "engine/core/EngineMain.h"

int main(int argc, char** argv) {
    InstallQuitSignals();
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunEngine(args);
}
