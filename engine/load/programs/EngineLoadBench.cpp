// Dravix under load: for projects of 1,000 and 10,000 objects, and a dense
// project of 10,000 objects (two variables each, time tables, longer macros),
// the time until the engine listens, its resident memory after the load, its
// CPU while idle, and the time from a set request to the "setValue" at the
// central.
//
// usage: EngineLoadBench [--idle-seconds N] [--requests N] [--objects N,N...] [--dense N,N...]
#include "engine/load/LoadProject.h"
#include "engine/load/LoadRun.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/SimulatedCentral.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

namespace {

using namespace loadrun;
using XmlRpc::XmlRpcValue;

struct Options {
    int idleSeconds = 60;
    int requests = 200;
    std::vector<int> objects = {1000, 10000};
    std::vector<int> dense = {10000}; // may be empty: "--dense 0"
};

// The -1 defaults mark what was not measured, so Measure() can return at any step and main() still
// prints a row for the run.
struct Figures {
    int objects = 0;
    bool dense = false;
    double fileMb = -1;
    double loadMs = -1;
    double residentMb = -1;
    double idleCorePercent = -1;
    double latencyMedianMs = -1;
    double latencyP99Ms = -1;
    int answered = 0;
    int requests = 0;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    // Options come in pairs of name and value. A name without a value at the end is not looked at
    // here; it makes argc even, which the return below rejects.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--idle-seconds") {
            options.idleSeconds = std::atoi(value.c_str());
        } else if (name == "--requests") {
            options.requests = std::atoi(value.c_str());
        } else if (name == "--objects" || name == "--dense") {
            std::vector<int>& list = name == "--objects" ? options.objects : options.dense;
            // A given list replaces the default instead of adding to it. Items that are not
            // positive numbers are dropped: "1000,0,500" gives 1000 and 500, and "0" alone an
            // empty list.
            list.clear();
            std::istringstream in(value);
            std::string item;
            while (std::getline(in, item, ','))
                if (const int n = std::atoi(item.c_str()); n > 0) list.push_back(n);
        } else {
            return false;
        }
    }
    // argc counts the program name, so complete pairs give an odd number. One of the two lists may
    // be empty, but not both.
    return argc % 2 == 1 && options.idleSeconds > 0 && options.requests > 0 &&
           !(options.objects.empty() && options.dense.empty());
}

// The arrival time of a "setValue" for the address and value among the
// central's calls from position `from` on; advances `from` past what it read.
bool FindSetValue(const SimulatedCentral& central, std::size_t& from, const std::string& address, int value,
                  Clock::time_point& at) {
    // Works on a local list while the central goes on receiving. The caller keeps `from` between
    // polls, so a call already passed over is not examined again.
    const std::vector<SimulatedCentral::Call> calls = central.calls();
    for (; from < calls.size(); ++from) {
        const SimulatedCentral::Call& call = calls[from];
        if (call.method != "setValue" || call.params.size() < 3) continue;
        const XmlRpcValue& v = call.params.checkedAt(2);
        // The type is checked before getInt(), so a value that arrives as anything but an integer
        // is no match.
        if (call.params.checkedAt(0).getString() == address && v.type() == XmlRpc::XmlRpcValueType::Int &&
            v.getInt() == value) {
            at = call.at;
            // Steps past the match too, so the search for the next request starts behind it.
            ++from;
            return true;
        }
    }
    return false;
}

// Takes one project through all steps: write the file, start the central, start the engine, idle,
// then send requests. Locals are destroyed in reverse order, so the folder outlives the engine and
// the central that are declared after it.
Figures Measure(int objects, bool dense, const Options& options) {
    Figures f;
    f.objects = objects;
    f.dense = dense;
    f.requests = options.requests;
    ScratchFolder folder;
    const int port = FreeLoopbackPort();
    const std::filesystem::path file = folder.path() / "Load.QVP";
    std::string error;
    const enginefile::Project project = dense ? DenseProject(objects, port) : LoadProject(objects, port);
    if (!enginefile::saveEngineFile(file.string(), project, {}, &error)) {
        std::fprintf(stderr, "engine file not written: %s\n", error.c_str());
        return f;
    }
    std::error_code sizeError;
    f.fileMb = static_cast<double>(std::filesystem::file_size(file, sizeError)) / (1024.0 * 1024.0);
    SimulatedCentral central;
    if (!central.start()) {
        std::fprintf(stderr, "the simulated central did not start\n");
        return f;
    }
    LoadEngine engine;
    // The central has to listen already, because its port goes into the start of the engine.
    f.loadMs = engine.startWithCentral(folder.path(), file, port, central.port());
    if (f.loadMs < 0 || !engine.waitExecuting()) {
        std::fprintf(stderr, "Dravix did not come up:\n%s\n", engine.output().c_str());
        // The port may have opened although execution never began; resetting the time makes main()
        // count the run as incomplete.
        f.loadMs = -1;
        return f;
    }
    f.residentMb = static_cast<double>(ResidentKb(engine.pid())) / 1024.0;

    // Idle: nothing asks anything of the engine.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // The pause before this reading keeps work left over from the start out of the idle figure.
    // CPU time is cumulative, so only the difference of two readings counts.
    const double cpuBefore = CpuSeconds(engine.pid());
    const auto idleStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
    const double cpu = CpuSeconds(engine.pid()) - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - idleStart).count();
    // Percent of one core: 0.3 s of CPU time in 60 s gives 0.5.
    f.idleCorePercent = 100.0 * cpu / wall;

    // Set requests at random points of the engine cycle, one at a time.
    const std::vector<int> devices = DeviceObjects(objects);
    // The fixed seed repeats the same pauses from run to run, so that results can be compared.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(0, 60);
    std::vector<double> latencies;
    std::size_t seen = 0;
    for (int r = 0; r < options.requests; ++r) {
        // Goes round the device objects in turn; the list must not be empty, or the remainder
        // would divide by zero.
        const int index = devices[static_cast<std::size_t>(r) % devices.size()];
        // Each request has a value of its own, so a late "setValue" of an earlier request cannot
        // be taken for the answer to this one.
        const int value = r + 1;
        // Taken before the call, so the latency includes the way of the request to the engine.
        const auto sent = Clock::now();
        if (!engine.set(ObjectName(index) + "=" + std::to_string(value))) {
            std::fprintf(stderr, "set %s refused\n", ObjectName(index).c_str());
            continue;
        }
        Clock::time_point at;
        bool found = false;
        // Looks at least once and gives up after 5 s. The 1 ms between polls does not blur the
        // result, because the latency uses the arrival time kept with the call.
        while (!(found = FindSetValue(central, seen, DeviceAddress(index), value, at)) &&
               Clock::now() - sent < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (found) latencies.push_back(std::chrono::duration<double, std::milli>(at - sent).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    }
    // Refused and undelivered requests have no latency; they show only as the gap between answered
    // and requests, not in the percentiles.
    f.answered = static_cast<int>(latencies.size());
    f.latencyMedianMs = Percentile(latencies, 0.5);
    f.latencyP99Ms = Percentile(latencies, 0.99);
    engine.stop();
    return f;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--idle-seconds N] [--requests N] [--objects N,N...] [--dense N,N...]\n", argv[0]);
        return 2;
    }
    // The rows are collected and printed at the end. Progress and errors go to stderr, so stdout
    // holds just the table.
    std::vector<Figures> all;
    for (int objects : options.objects) {
        std::fprintf(stderr, "measuring %d objects ...\n", objects);
        all.push_back(Measure(objects, false, options));
    }
    for (int objects : options.dense) {
        std::fprintf(stderr, "measuring %d dense objects ...\n", objects);
        all.push_back(Measure(objects, true, options));
    }
    std::printf("\n%8s | %7s | %7s | %10s | %9s | %15s | %14s | %11s | %11s | %s\n", "objects", "project",
                "file MB", "listen ms", "RSS MB", "idle % of core", "idle CPU s/min", "set med ms", "set p99 ms",
                "delivered");
    bool complete = true;
    for (const Figures& f : all) {
        // One percent of a core is 0.6 s of CPU time per minute, hence the factor: 0.5 % prints as
        // 0.300.
        std::printf("%8d | %7s | %7.2f | %10.1f | %9.1f | %15.3f | %14.3f | %11.1f | %11.1f | %d/%d\n", f.objects,
                    f.dense ? "dense" : "bench", f.fileMb, f.loadMs, f.residentMb, f.idleCorePercent,
                    f.idleCorePercent * 0.6, f.latencyMedianMs, f.latencyP99Ms, f.answered, f.requests);
        // A single run that did not come up, or one request without its "setValue", turns the exit
        // status to 1; wrong options end with 2.
        complete = complete && f.loadMs >= 0 && f.answered == f.requests;
    }
    std::printf("(idle CPU over %d s; set latency over %d requests, one at a time)\n", options.idleSeconds,
                options.requests);
    return complete ? 0 : 1;
}
