// DravixHist: the history database service.
//
//   DravixHist [--port N] [--listen ADDR] [--keep-days N]
//   DravixHist export [--from DATE] [--to DATE] [--name OBJECT] FOLDER
//
// Serves "opendb" and "writehist" (HistMethods.h) on ADDR (default 127.0.0.1)
// and port N (default 2501, moved by DRAVIX_PEER_PORTS as the engine moves
// its calls). Rows are written at most once a second; SIGTERM and SIGINT
// write what waits and end the program.

#include "common/BrokenPipes.h"
#include "common/NumberParse.h"
#include "common/PeerPorts.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/hist/HistExport.h"
#include "engine/hist/HistMethods.h"
#include "engine/hist/HistStore.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kStandardPort = 2501;

std::atomic<bool> stopRequested{false};
XmlRpc::XmlRpcServer* runningServer = nullptr;

void OnStopSignal(int) {
    stopRequested = true;
    if (runningServer) runningServer->wake();
}

void Usage() {
    std::fprintf(stderr, "usage: DravixHist [--port N] [--listen ADDR] [--keep-days N]\n"
                         "       DravixHist export [--from DATE] [--to DATE] [--name OBJECT] FOLDER\n");
}

void Notice(const std::string& line) {
    std::fprintf(stderr, "DravixHist: %s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "export") {
        args.erase(args.begin());
        return RunHistExport(args, std::cout, std::cerr);
    }
    int port = MapPeerPort(PeerPortPairsFromEnvironment("DRAVIX_PEER_PORTS"), kStandardPort);
    std::string listen = "127.0.0.1";
    int keepDays = 365;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (i + 1 >= args.size() || (arg != "--port" && arg != "--listen" && arg != "--keep-days")) {
            Usage();
            return 2;
        }
        const std::string& value = args[++i];
        if (arg == "--listen") {
            listen = value;
        } else if (arg == "--port") {
            const std::optional<int> parsed = ParseInt(value);
            if (!parsed || *parsed < 0 || *parsed > 65535) {
                Usage();
                return 2;
            }
            port = *parsed;
        } else {
            const std::optional<int> parsed = ParseInt(value);
            if (!parsed || *parsed < 0) {
                Usage();
                return 2;
            }
            keepDays = *parsed;
        }
    }

    IgnoreBrokenPipes();
    XmlRpc::XmlRpcServer server;
    server.setListenAddress(listen);
    if (!server.bindAndListen(port, 64)) {
        std::fprintf(stderr, "DravixHist: cannot listen on %s:%d\n", listen.c_str(), port);
        return 3;
    }
    THistStore store(keepDays, Notice);
    THistMethods methods(server, store);
    runningServer = &server;
    struct sigaction action{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::printf("DravixHist listens on %s:%d\n", listen.c_str(), server.getPort());
    std::fflush(stdout);

    while (!stopRequested) {
        server.serverWork(250);
        store.Tick(THistStore::TClock::now());
    }
    store.Tick(THistStore::TClock::now(), true);
    runningServer = nullptr;
    if (store.Waiting() > 0) {
        Notice(std::to_string(store.Waiting()) + " rows could not be written");
        return 1;
    }
    return 0;
}
