// DravixHist: the history database service.
//
//   DravixHist [--port N] [--listen ADDR [--allow NETS]] [--root FOLDER] [--keep-days N] [--checkpoint-every MS]
//   DravixHist export [--from DATE] [--to DATE] [--name OBJECT] FOLDER
//
// Serves "writehistrows", "opendb", "writehist" and batches of them (HistMethods.h) on ADDR
// (default 127.0.0.1) and port N (default 2501, moved by DRAVIX_PEER_PORTS as
// the engine moves its calls). Every answer comes after the rows committed.

#include "common/BrokenPipes.h"
#include "common/CommandLine.h"
#include "common/Ipv4Networks.h"
#include "common/NumberParse.h"
#include "common/PeerPorts.h"
#include "common/SchedulerSlice.h"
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
std::atomic<int> stopSignal{0};
XmlRpc::XmlRpcServer* runningServer = nullptr;

void OnStopSignal(int signal) {
    stopSignal = signal;
    stopRequested = true;
    if (runningServer) runningServer->wake();
}

TCommandLine HistCommandLine() {
    return TCommandLine(
        "DravixHist", "[OPTION]...  (or: DravixHist export [--from DATE] [--to DATE] [--name OBJECT] FOLDER)",
        "The history database service: each engine's changes into history.sqlite, answered once committed.",
        {{"port", "N", "port to serve (default 2501)"},
         {"listen", "ADDR",
          "IPv4 address to listen on (default 127.0.0.1); an address other than loopback "
          "needs --allow"},
         {"allow", "NETS", "callers besides loopback, e.g. 192.168.1.0/24,10.0.0.5"},
         {"root", "FOLDER",
          "the folder every history database lies in or below (default: the working folder)"},
         {"keep-days", "N", "rows older than N days are removed (default 365, 0 keeps all)"},
         {"checkpoint-every", "MS",
          "under a steady load the journal goes into the file at least every MS milliseconds (default 2000)"}});
}

struct TOptions {
    int Port = kStandardPort;
    std::string Listen = "127.0.0.1";
    std::vector<TIpv4Network> Allowed;
    bool AllowGiven = false;
    std::string Root = ".";
    int KeepDays = 365;
    int CheckpointEvery = 2000;
};

bool IsLoopback(const std::string& address) {
    const std::optional<std::uint32_t> parsed = ReadIpv4(address);
    return parsed && (*parsed >> 24) == 127;
}

// The options given, checked; false with the reason.
bool CheckOptions(const TCommandLine& line, TOptions& options, std::string& error) {
    if (!line.Words().empty()) return error = "unexpected argument " + line.Words().front(), false;
    for (const auto& [name, value] : line.Given()) {
        std::optional<int> number;
        if (name == "port") {
            number = ParseInt(value);
            if (!number || *number < 0 || *number > 65535)
                return error = "--port: not a port: " + value, false;
            options.Port = *number;
        } else if (name == "listen") {
            if (!ReadIpv4(value)) return error = "--listen: not an IPv4 address: " + value, false;
            options.Listen = value;
        } else if (name == "allow") {
            if (!ReadIpv4Networks(value, options.Allowed) || options.Allowed.empty())
                return error = "--allow: not a list of networks: " + value, false;
            options.AllowGiven = true;
        } else if (name == "root") {
            options.Root = value;
        } else if (name == "keep-days") {
            number = ParseInt(value);
            if (!number || *number < 0) return error = "--keep-days: not a count of days: " + value, false;
            options.KeepDays = *number;
        } else if (name == "checkpoint-every") {
            number = ParseInt(value);
            if (!number || *number < 1) return error = "--checkpoint-every: not a count of milliseconds: " + value, false;
            options.CheckpointEvery = *number;
        }
    }
    if (!IsLoopback(options.Listen) && !options.AllowGiven)
        return error = "--listen " + options.Listen + " reaches other hosts: name the callers with --allow",
               false;
    return true;
}

void Notice(const std::string& line) {
    std::fprintf(stderr, "DravixHist: %s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "export")
        return RunHistExport(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    TOptions options;
    options.Port = MapPeerPort(PeerPortPairsFromEnvironment("DRAVIX_PEER_PORTS"), kStandardPort);
    TCommandLine line = HistCommandLine();
    if (const auto parse = line.Parse(argc, argv); parse != TCommandLine::TParse::Run)
        return TCommandLine::ExitStatus(parse);
    std::string error;
    if (!CheckOptions(line, options, error)) {
        std::fprintf(stderr, "DravixHist: %s\n", error.c_str());
        return line.UsageFault();
    }

    THistStore store(options.Root, options.KeepDays, Notice);
    store.CheckpointEvery = std::chrono::milliseconds(options.CheckpointEvery);
    if (store.Root().empty()) {
        std::fprintf(stderr, "DravixHist: --root: no such folder: %s\n", options.Root.c_str());
        return 2;
    }
    IgnoreBrokenPipes();
    THistServer server;
    server.setListenAddress(options.Listen);
    server.setBrowserGuard(XmlRpc::browserGuardFromEnvironment());
    // Its one thread reads, stores and answers: on a busy machine it runs soon
    // after a batch wakes it (DRAVIX_RPC_SHORT_SLICE=0: the default slice).
    server.setShortSlice(ShortSliceWanted());
    if (!server.bindAndListen(options.Port, 64)) {
        std::fprintf(stderr, "DravixHist: cannot listen on %s:%d\n", options.Listen.c_str(), options.Port);
        return 3;
    }
    const std::vector<TIpv4Network> allowed = options.Allowed;
    THistMethods methods(server, store, [allowed](const std::string& address) {
        return IsLoopback(address) || InIpv4Networks(address, allowed);
    });
    store.Owner = "port " + std::to_string(server.getPort());
    runningServer = &server;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Each ends the service in order: the batch in hand is answered, the
    // files are closed with their journal written into them. SIGHUP too: a
    // terminal closing, or the kernel when a stopped service's process group
    // is orphaned, should not end it as a kill does.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
    std::printf("DravixHist listens on %s:%d, databases under %s\n", options.Listen.c_str(), server.getPort(),
                store.Root().c_str());
    std::fflush(stdout);

    // While upkeep waits, a look at the sockets between its steps (1 ms:
    // serverWork(0) would wait without limit).
    bool upkeep = true;
    while (!stopRequested && store.Conflict().empty()) {
        server.serverWork(upkeep ? 1 : 250);
        upkeep = store.Upkeep(THistStore::TClock::now());
    }
    runningServer = nullptr;
    const int signal = stopSignal.load();
    // Said only once every file is closed with its journal written into it,
    // and each is at its path or where it was followed.
    std::string what;
    const bool all = store.CloseAll(what);
    const std::string why = !store.Conflict().empty() ? "a folder another service serves"
                            : signal == SIGHUP        ? "SIGHUP"
                            : signal == SIGQUIT       ? "SIGQUIT"
                            : signal == SIGINT        ? "SIGINT"
                                                      : "SIGTERM";
    // Nothing is said of a file this run never opened (and checked).
    const char* verdict = !store.OpenedAny() ? "it opened no history file"
                          : all              ? "every answered row is in its file"
                                             : "NOT every answered row is in its file";
    std::fprintf(stderr, "DravixHist: ends on %s; %s%s%s\n", why.c_str(), verdict, what.empty() ? "" : ": ",
                 what.c_str());
    if (!store.Conflict().empty()) {
        std::fprintf(stderr, "DravixHist: %s\n", store.Conflict().c_str());
        return 4;
    }
    return 0;
}
