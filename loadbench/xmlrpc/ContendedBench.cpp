// The engine beside the xmlrpc-c Abyss server on a machine whose cores are taken:
// both serve one method ("getvarvali" of the engine on a home of 100 objects, "ping"
// of Abyss) on free loopback ports to a closed-loop client with one thread per
// keep-alive connection, while busy loops (processes that only count) compete for
// the cores. Two modes:
//   pinned  the engine, Abyss, the client and two busy loops share two cores
//           (the last two this program may run on);
//   loops   nothing pinned, eight busy loops (--loops) beside whatever else runs.
// Each round measures both servers on each connection count, in turns (the one that
// goes first alternates), and prints calls per second, the ratio engine / Abyss and
// both 99th percentiles; the end prints the medians over the rounds. Every child it
// starts ends with it (and a busy loop by itself after the longest the run can take).
//
//   xmlrpc_contended [--mode pinned|loops|both] [--rounds 5] [--seconds 3]
//                    [--connections 1,16] [--loops 8] [--dravix PATH]

#include "common/CommandLine.h"
#include "loadbench/xmlrpc/LoadBenchPeers.h"
#include "testsupport/EngineProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace loadbench;
using Clock = std::chrono::steady_clock;

// A child that only counts until killed, or until it has run for limitSeconds.
pid_t startBusyLoop(int limitSeconds) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(limitSeconds);
    volatile unsigned long count = 0;
    while (Clock::now() < end)
        for (int i = 0; i < 100000; ++i)
            count = count + 1;
    std::_Exit(0);
}

void endChild(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

struct Settings {
    int rounds = 5;
    double seconds = 3;
    std::vector<int> connections{1, 16};
    int loops = 8;
    std::string dravix;
};

// One mode: starts the loops and both servers (pinned to cores when given, the
// children inheriting this thread's cores), runs the rounds, ends them all.
void runMode(const char* name, const std::vector<int>& cores, int loops, const Settings& settings) {
    cpu_set_t all;
    ::sched_getaffinity(0, sizeof all, &all);
    if (!cores.empty()) {
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (const int core : cores)
            CPU_SET(core, &pinned);
        ::sched_setaffinity(0, sizeof pinned, &pinned);
    }
    std::printf("\n== %s: %d busy loops", name, loops);
    if (!cores.empty()) std::printf(", engine, Abyss, client and loops on cores %d and %d", cores[0], cores[1]);
    double load[3] = {};
    if (::getloadavg(load, 3) > 0) std::printf(" (load before: %.1f)", load[0]);
    std::printf("\n");
    const int runSeconds = static_cast<int>(settings.rounds * settings.connections.size() * 2 *
                                            (settings.seconds + 1.5)) + 60;
    std::vector<pid_t> busy;
    for (int i = 0; i < loops; ++i)
        busy.push_back(startBusyLoop(runSeconds));

    int abyssPort = 0;
    const int abyssFd = listenOnFreePort(abyssPort);
    const pid_t abyss = ::fork();
    if (abyss == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        runAbyssServer(abyssFd);
    }
    ::close(abyssFd);
    const int enginePort = EngineTest::FreePort();
    const EngineTest::TempFolder folder;
    EngineTest::EngineProcess engine;
    const std::string program = settings.dravix.empty() ? programFolder() + "/Dravix" : settings.dravix;
    const bool engineUp = startEngine(engine, program, enginePort, folder.path());
    if (!engineUp || abyss < 0) {
        std::printf("the engine or the Abyss server did not come up\n");
    } else {
        const std::string engineCall = xmlRequest("getvarvali", "<value><i4>42</i4></value>");
        const std::string abyssCall = xmlRequest();
        driveThreads(enginePort, false, 1, 0.2, engineCall); // both answering before the rounds
        driveThreads(abyssPort, false, 1, 0.2, abyssCall);
        std::printf("%5s %5s %12s %12s %8s %12s %12s %7s\n", "round", "conns", "engine/s", "Abyss/s", "ratio",
                    "engine p99", "Abyss p99", "errors");
        struct Cell {
            std::vector<double> ratio, engineP99, abyssP99;
        };
        std::vector<Cell> cells(settings.connections.size());
        for (int round = 1; round <= settings.rounds; ++round) {
            for (std::size_t c = 0; c < settings.connections.size(); ++c) {
                const int n = settings.connections[c];
                Result e, a;
                if (round % 2) {
                    e = driveThreads(enginePort, false, n, settings.seconds, engineCall);
                    a = driveThreads(abyssPort, false, n, settings.seconds, abyssCall);
                } else {
                    a = driveThreads(abyssPort, false, n, settings.seconds, abyssCall);
                    e = driveThreads(enginePort, false, n, settings.seconds, engineCall);
                }
                const double ratio = a.callsPerSecond > 0 ? e.callsPerSecond / a.callsPerSecond : 0;
                cells[c].ratio.push_back(ratio);
                cells[c].engineP99.push_back(e.p99Us);
                cells[c].abyssP99.push_back(a.p99Us);
                std::printf("%5d %5d %12.0f %12.0f %7.2fx %9.0f us %9.0f us %7ld\n", round, n, e.callsPerSecond,
                            a.callsPerSecond, ratio, e.p99Us, a.p99Us, e.errors + a.errors);
                std::fflush(stdout);
            }
        }
        std::printf("medians over %d rounds:\n", settings.rounds);
        for (std::size_t c = 0; c < settings.connections.size(); ++c)
            std::printf("  %s, %2d conns: engine / Abyss %.2fx (rounds %.2f to %.2f), p99 %.0f us vs %.0f us\n",
                        name, settings.connections[c], median(cells[c].ratio),
                        *std::min_element(cells[c].ratio.begin(), cells[c].ratio.end()),
                        *std::max_element(cells[c].ratio.begin(), cells[c].ratio.end()),
                        median(cells[c].engineP99), median(cells[c].abyssP99));
    }
    engine.stop();
    endChild(abyss);
    for (const pid_t pid : busy)
        endChild(pid);
    ::sched_setaffinity(0, sizeof all, &all);
}

} // namespace

int main(int argc, char** argv) {
    TCommandLine line("xmlrpc_contended", "[OPTION]...",
                      "The engine against the xmlrpc-c Abyss server while busy loops take the cores.",
                      {{"mode", "MODE", "pinned, loops or both (both)"},
                       {"rounds", "N", "rounds per mode (5)", TCommandOption::WholeNumber},
                       {"seconds", "S", "seconds per server and connection count in a round (3)"},
                       {"connections", "LIST", "connection counts, ','-separated (1,16)"},
                       {"loops", "N", "busy loops of the mode loops (8)", TCommandOption::WholeNumber},
                       {"dravix", "PATH", "the engine program (Dravix of this build)"}});
    if (const auto parse = line.Parse(argc, argv); parse != TCommandLine::TParse::Run)
        return TCommandLine::ExitStatus(parse);
    Settings settings;
    settings.rounds = static_cast<int>(std::clamp(line.Number("rounds", 5), 1LL, 100LL));
    settings.seconds = std::clamp(std::atof(line.Value("seconds", "3").c_str()), 0.2, 60.0);
    settings.connections = numbersOf(line.Value("connections", "1,16"));
    settings.loops = static_cast<int>(std::clamp(line.Number("loops", 8), 0LL, 256LL));
    settings.dravix = line.Value("dravix");
    const std::string mode = line.Value("mode", "both");
    if (settings.connections.empty() || (mode != "pinned" && mode != "loops" && mode != "both"))
        return line.UsageFault();
    std::signal(SIGPIPE, SIG_IGN);

    if (mode != "loops") {
        cpu_set_t allowed;
        ::sched_getaffinity(0, sizeof allowed, &allowed);
        std::vector<int> cores;
        for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && cores.size() < 2; --cpu)
            if (CPU_ISSET(cpu, &allowed)) cores.insert(cores.begin(), cpu);
        if (cores.size() < 2)
            std::printf("pinned: fewer than two cores to run on; skipped\n");
        else
            runMode("pinned", cores, 2, settings);
    }
    if (mode != "pinned") runMode("loops", {}, settings.loops, settings);
    return 0;
}
