// Dravix, the runtime engine: Dravix [engine file [NOHDW]]
#include <cstdio>
#include <string>
#include <vector>

#include "common/CommandLine.h"
#include "engine/core/EngineArgs.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/start/EngineMain.h"
#include "engine/rpc/EngineRpc.h"

int main(int argc, char** argv) {
    TCommandLine line("Dravix", "[ENGINE-FILE [NOHDW]]",
                      "The runtime engine: runs the engine file (else the one DRAVIX.CFG names) and serves "
                      "XML-RPC; NOHDW keeps it from the hardware.",
                      {});
    line.SetVersion(EngineVersion);
    if (const auto parse = line.Parse(argc, argv); parse != TCommandLine::TParse::Run)
        return TCommandLine::ExitStatus(parse);
    if (const std::string surplus = SurplusEngineArguments(line.Words()); !surplus.empty()) {
        std::fprintf(stderr, "Dravix: arguments not understood: %s\n", surplus.c_str());
        return line.UsageFault();
    }
    InstallQuitSignals();
    // The services of the RPC side (server, device calls, client pushes,
    // jobs, mail, apps, history service), handed to the engine.
    TEngineRpc rpc; // the RPC server and its served methods
    return RunEngine(line.Words(), rpc);
}
