// Dravix under load: for projects of 1,000 and 10,000 objects, a dense
// project of 10,000 objects (two variables each, time tables, longer macros)
// and a project of 1,000 objects with a program of every cycle (where a set
// waits for the ordinary cycle instead of bringing an early one), the time
// until the engine listens, its resident memory after the load, its CPU
// while idle, and the time from a set request to the "setValue" at the
// central and to the "setvisuval" at a signed-on client, for each way of
// setting ("setvarbyname" as a script, "setobjvalname" and "setobjvalidx" as
// a client, "appreq" 64 as an app), and once more with a second client signed
// on that accepts and never answers. Beside each project the demo home is
// started as often as the project (fresh folders, one after the other), so
// the ratio of their times to listen holds on a busy machine too, and the
// project's file is read as often by EngineReadFloor, a bare reader whose
// time is a floor under the project's load.
//
// usage: EngineLoadBench [--idle-seconds N] [--requests N] [--objects N,N...] [--dense N,N...]
//                        [--every-cycle N,N...] [--starts N] [--demo PATH] [--dravix PATH]
#include "common/CommandLine.h"
#include "loadbench/engine/LoadProject.h"
#include "loadbench/engine/LoadRun.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/SimulatedCentral.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

#include <unistd.h>

namespace {

using namespace loadrun;
using XmlRpc::XmlRpcValue;

// The source of a client's own sets: its slot (0) + 11.
constexpr int kClientSource = 11;

struct Options {
    int idleSeconds = 60;
    int requests = 200;
    std::vector<int> objects = {1000, 10000};
    std::vector<int> dense = {10000};     // may be empty: "--dense 0"
    std::vector<int> everyCycle = {1000}; // may be empty: "--every-cycle 0"
    std::string dravix;                   // another engine program to measure
    int starts = 9;                       // starts of each project beside the demo's; 0: none
    std::string demo = HA_SOURCE_DIR "/examples/demo/demo.QVP";
};

// One way of setting: the latencies to the central and to the good client.
struct MethodFigures {
    std::string method;
    double deviceMedianMs = -1;
    double deviceP99Ms = -1;
    double clientMedianMs = -1;
    double clientP99Ms = -1;
    int toDevice = 0;
    int toClient = 0;
    int requests = 0;
};

// The kinds of project measured.
enum class ProjectKind { Bench, Dense, EveryCycle };

const char* Label(ProjectKind kind) {
    return kind == ProjectKind::Dense ? "dense" : kind == ProjectKind::EveryCycle ? "cycle" : "bench";
}

struct Figures {
    int objects = 0;
    ProjectKind kind = ProjectKind::Bench;
    double fileMb = -1;
    double loadMs = -1;
    double residentMb = -1;
    double idleCorePercent = -1;
    double latencyMedianMs = -1;
    double latencyP99Ms = -1;
    int answered = 0;
    int requests = 0;
    double stopMs = -1; // SIGTERM until the engine ended
    std::vector<MethodFigures> methods;
    // Medians of the times to listen over the starts beside the demo's.
    double startsMedianMs = -1;
    double demoMedianMs = -1;
    // Median of the bare read of the project's file (EngineReadFloor) beside them.
    double bareReadMedianMs = -1;
};

bool ReadOptions(const TCommandLine& line, Options& options) {
    options.idleSeconds = static_cast<int>(line.Number("idle-seconds", options.idleSeconds));
    options.requests = static_cast<int>(line.Number("requests", options.requests));
    options.dravix = line.Value("dravix", options.dravix);
    options.starts = static_cast<int>(line.Number("starts", options.starts));
    options.demo = line.Value("demo", options.demo);
    for (const auto& [name, value] : line.Given()) {
        if (name == "objects" || name == "dense" || name == "every-cycle") {
            std::vector<int>& list = name == "objects" ? options.objects
                                     : name == "dense" ? options.dense
                                                       : options.everyCycle;
            list.clear();
            std::istringstream in(value);
            std::string item;
            while (std::getline(in, item, ','))
                if (const int n = std::atoi(item.c_str()); n > 0) list.push_back(n);
        }
    }
    return line.Words().empty() && options.idleSeconds > 0 && options.requests > 0 && options.starts >= 0 &&
           !(options.objects.empty() && options.dense.empty() && options.everyCycle.empty());
}

// The arrival time of a "setValue" for the address and value among the
// central's calls from position `from` on; advances `from` past what it read.
bool FindSetValue(const SimulatedCentral& central, std::size_t& from, const std::string& address, int value,
                  Clock::time_point& at) {
    const std::vector<SimulatedCentral::Call> calls = central.calls();
    for (; from < calls.size(); ++from) {
        const SimulatedCentral::Call& call = calls[from];
        if (call.method != "setValue" || call.params.size() < 3) continue;
        const XmlRpcValue& v = call.params.checkedAt(2);
        if (call.params.checkedAt(0).getString() == address && v.type() == XmlRpc::XmlRpcValueType::Int &&
            v.getInt() == value) {
            at = call.at;
            ++from;
            return true;
        }
    }
    return false;
}

// The app's connection id, 0 when it was not let on.
int SignOnApp(LoadEngine& engine) {
    XmlRpcValue params;
    params[0] = 0;
    params[1] = 1;
    params[2] = "";
    const XmlRpcValue answer = engine.call("appreq", params);
    if (answer.type() != XmlRpc::XmlRpcValueType::Array || answer.size() != 1 ||
        answer.checkedAt(0).type() != XmlRpc::XmlRpcValueType::String)
        return 0;
    return std::atoi(answer.checkedAt(0).getString().c_str());
}

// One set of object index to value by the method; true when it was accepted.
bool SetBy(LoadEngine& engine, const std::string& method, int appId, int index, int value) {
    const std::string name = ObjectName(index);
    const std::string text = std::to_string(value);
    XmlRpcValue params;
    if (method == "setvarbyname") return engine.set(name + "=" + text);
    if (method == "setobjvalname") {
        params[0] = kClientSource;
        params[1] = name;
        params[2] = text;
        params[3] = kDatapoint;
    } else if (method == "setobjvalidx") {
        params[0] = kClientSource;
        params[1] = index;
        params[2] = text;
    } else {
        params[0] = appId;
        params[1] = 64;
        params[2] = name + "=" + text;
        const XmlRpcValue answer = engine.call("appreq", params);
        return answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 &&
               answer.checkedAt(0).type() == XmlRpc::XmlRpcValueType::String &&
               answer.checkedAt(0).getString().find("ERROR") == std::string::npos;
    }
    XmlRpcValue one;
    one[0] = 1;
    return engine.call(method, params) == one;
}

bool FindPush(const RecordingClient& client, int index, int value, Clock::time_point& at) {
    const std::string text = "D" + std::to_string(value);
    for (const RecordingClient::Push& p : client.pushesFrom(0))
        if (p.index == index && p.text == text) {
            at = p.at;
            return true;
        }
    return false;
}

// Set requests at random points of the engine cycle, one at a time; each
// waits for its "setValue" and its push (at most 5 s).
MethodFigures MeasureMethod(LoadEngine& engine, const SimulatedCentral& central,
                            const RecordingClient& client, const std::string& method, int appId,
                            const std::vector<int>& devices, int requests, std::size_t& seen, int& value) {
    MethodFigures m;
    m.method = method;
    m.requests = requests;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(0, 60);
    std::vector<double> toDevice, toClient;
    for (int r = 0; r < requests; ++r) {
        const int index = devices[static_cast<std::size_t>(r) % devices.size()];
        const int v = ++value;
        const auto sent = Clock::now();
        if (!SetBy(engine, method, appId, index, v)) {
            std::fprintf(stderr, "%s of %s refused\n", method.c_str(), ObjectName(index).c_str());
            continue;
        }
        Clock::time_point deviceAt, clientAt;
        bool atDevice = false, atClient = false;
        while (!((atDevice = atDevice || FindSetValue(central, seen, DeviceAddress(index), v, deviceAt)) &&
                 (atClient = atClient || FindPush(client, index, v, clientAt))) &&
               Clock::now() - sent < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (atDevice) toDevice.push_back(std::chrono::duration<double, std::milli>(deviceAt - sent).count());
        if (atClient) toClient.push_back(std::chrono::duration<double, std::milli>(clientAt - sent).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    }
    m.toDevice = static_cast<int>(toDevice.size());
    m.toClient = static_cast<int>(toClient.size());
    m.deviceMedianMs = Percentile(toDevice, 0.5);
    m.deviceP99Ms = Percentile(toDevice, 0.99);
    m.clientMedianMs = Percentile(toClient, 0.5);
    m.clientP99Ms = Percentile(toClient, 0.99);
    return m;
}

// The engine file's text with its RPC port (the third field of HDWIP=) set
// to port; empty when it names none.
std::string WithRpcPort(const std::string& text, int port) {
    const std::size_t line = text.find("\nHDWIP=");
    if (line == std::string::npos) return {};
    const std::size_t end = text.find(']', line);
    const std::size_t field = text.rfind(';', end);
    if (end == std::string::npos || field == std::string::npos || field < line) return {};
    return text.substr(0, field + 1) + std::to_string(port) + text.substr(end);
}

// Starts the engine on a copy of the file in a fresh folder, without
// hardware, and ends it; the milliseconds until it listened, -1 when it did not.
double OneStart(const std::string& text, const Options& options) {
    ScratchFolder folder;
    const int port = FreeLoopbackPort();
    const std::string file = WithRpcPort(text, port);
    if (file.empty()) return -1;
    EngineTest::WriteFile(folder.path() / "Start.QVP", file);
    LoadEngine engine;
    engine.program = options.dravix;
    engine.noHardware = true;
    if (!engine.start(folder.path(), folder.path() / "Start.QVP", port)) return -1;
    const double ms = engine.startMilliseconds();
    engine.stop();
    return ms;
}

// The project and the demo home started by turns, and the bare read of the
// project's file beside them; the medians of their times.
void CompareStarts(const std::filesystem::path& file, const Options& options, Figures& f) {
    if (options.starts == 0) return;
    const std::string project = EngineTest::ReadFile(file);
    const std::string demo = EngineTest::ReadFile(options.demo);
    if (demo.empty()) {
        std::fprintf(stderr, "the demo home %s was not read\n", options.demo.c_str());
        return;
    }
    std::vector<double> own, demos, bareReads;
    for (int i = 0; i < options.starts; ++i) {
        if (const double ms = OneStart(project, options); ms >= 0) own.push_back(ms);
        if (const double ms = OneStart(demo, options); ms >= 0) demos.push_back(ms);
        if (const double ms = BareReadMs(HA_BIN_DIR "/EngineReadFloor", file); ms >= 0) bareReads.push_back(ms);
    }
    if (!bareReads.empty()) f.bareReadMedianMs = Percentile(bareReads, 0.5);
    if (own.empty() || demos.empty()) return;
    f.startsMedianMs = Percentile(own, 0.5);
    f.demoMedianMs = Percentile(demos, 0.5);
}

Figures Measure(int objects, ProjectKind kind, const Options& options) {
    Figures f;
    f.objects = objects;
    f.kind = kind;
    f.requests = options.requests;
    ScratchFolder folder;
    const int port = FreeLoopbackPort();
    const std::filesystem::path file = folder.path() / "Load.QVP";
    std::string error;
    const enginefile::Project project = kind == ProjectKind::Dense        ? DenseProject(objects, port)
                                        : kind == ProjectKind::EveryCycle ? EveryCycleProject(objects, port)
                                                                          : LoadProject(objects, port);
    if (!enginefile::saveEngineFile(file.string(), project, {}, &error)) {
        std::fprintf(stderr, "engine file not written: %s\n", error.c_str());
        return f;
    }
    std::error_code sizeError;
    f.fileMb = static_cast<double>(std::filesystem::file_size(file, sizeError)) / (1024.0 * 1024.0);
    CompareStarts(file, options, f);
    SimulatedCentral central;
    if (!central.start()) {
        std::fprintf(stderr, "the simulated central did not start\n");
        return f;
    }
    LoadEngine engine;
    engine.program = options.dravix;
    f.loadMs = engine.startWithCentral(folder.path(), file, port, central.port());
    if (f.loadMs < 0 || !engine.waitExecuting()) {
        std::fprintf(stderr, "Dravix did not come up:\n%s\n", engine.output().c_str());
        f.loadMs = -1;
        return f;
    }
    f.residentMb = static_cast<double>(ResidentKb(engine.pid())) / 1024.0;

    // Idle: nothing asks anything of the engine.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double cpuBefore = CpuSeconds(engine.pid());
    const auto idleStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
    const double cpu = CpuSeconds(engine.pid()) - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - idleStart).count();
    f.idleCorePercent = 100.0 * cpu / wall;

    // A client signed on in slot 0 (its sets come with source 11, as a
    // client's do).
    RecordingClient client;
    if (!client.start() || !SignOnClient(engine, client.port())) {
        std::fprintf(stderr, "the recording client did not sign on\n");
        return f;
    }
    const std::vector<int> devices = DeviceObjects(objects);
    std::size_t seen = 0;
    int value = 0;
    int appId = 0;
    for (const std::string method : {"setvarbyname", "setobjvalname", "setobjvalidx", "appreq 64"}) {
        // The app signs on right before its row: the engine signs off an
        // app silent for 31 s, and the rows before may take longer.
        if (method == "appreq 64") appId = SignOnApp(engine);
        f.methods.push_back(
            MeasureMethod(engine, central, client, method, appId, devices, options.requests, seen, value));
    }
    f.latencyMedianMs = f.methods[0].deviceMedianMs;
    f.latencyP99Ms = f.methods[0].deviceP99Ms;
    f.answered = f.methods[0].toDevice;

    // A second client that accepts and never answers, in slot 1.
    int silentPort = 0;
    const RpcTest::Socket silent = RpcTest::Socket::listenOn(silentPort, 64);
    if (silent.valid() && SignOnClient(engine, silentPort)) {
        MethodFigures m = MeasureMethod(engine, central, client, "setvarbyname", appId, devices,
                                        options.requests, seen, value);
        m.method = "setvarbyname, silent 2nd client";
        f.methods.push_back(m);
    } else {
        std::fprintf(stderr, "the silent client did not sign on\n");
    }
    const auto stopAt = Clock::now();
    engine.stop();
    f.stopMs = std::chrono::duration<double, std::milli>(Clock::now() - stopAt).count();
    return f;
}

} // namespace

int main(int argc, char** argv) {
    TCommandLine line(
        "EngineLoadBench", "[OPTION]...",
        "Load time, memory, idle CPU and set-to-device latency of a real engine.",
        {{"idle-seconds", "N", "how long the idle CPU is measured (60)", TCommandOption::WholeNumber},
         {"requests", "N", "sets per latency measurement (200)", TCommandOption::WholeNumber},
         {"objects", "N,N...", "project sizes to measure (1000,10000)"},
         {"dense", "N,N...", "dense project sizes to measure (10000; 0: none)"},
         {"every-cycle", "N,N...",
          "sizes of projects with a program of every cycle to measure (1000; 0: none)"},
         {"starts", "N", "starts of each project and of the demo home by turns for the load ratio (9; 0: none)",
          TCommandOption::WholeNumber},
         {"demo", "PATH", "the demo home's engine file (examples/demo/demo.QVP of the source tree)"},
         {"dravix", "PATH", "another engine program to measure"}});
    if (const auto parse = line.Parse(argc, argv); parse != TCommandLine::TParse::Run)
        return TCommandLine::ExitStatus(parse);
    Options options;
    if (!ReadOptions(line, options)) return line.UsageFault();
    // Minutes of measuring would show only -1 for a program or demo home that is not there.
    if (!options.dravix.empty() && ::access(options.dravix.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "EngineLoadBench: --dravix %s: no program to run there\n", options.dravix.c_str());
        return 2;
    }
    if (options.starts > 0 && EngineTest::ReadFile(options.demo).empty()) {
        std::fprintf(stderr, "EngineLoadBench: --demo %s: the demo home cannot be read\n", options.demo.c_str());
        return 2;
    }
    std::vector<Figures> all;
    for (int objects : options.objects) {
        std::fprintf(stderr, "measuring %d objects ...\n", objects);
        all.push_back(Measure(objects, ProjectKind::Bench, options));
    }
    for (int objects : options.dense) {
        std::fprintf(stderr, "measuring %d dense objects ...\n", objects);
        all.push_back(Measure(objects, ProjectKind::Dense, options));
    }
    for (int objects : options.everyCycle) {
        std::fprintf(stderr, "measuring %d objects with a program of every cycle ...\n", objects);
        all.push_back(Measure(objects, ProjectKind::EveryCycle, options));
    }
    std::printf("\n%8s | %7s | %7s | %10s | %9s | %15s | %14s | %11s | %11s | %s\n", "objects", "project",
                "file MB", "listen ms", "RSS MB", "idle % of core", "idle CPU s/min", "set med ms",
                "set p99 ms", "delivered");
    bool complete = true;
    for (const Figures& f : all) {
        std::printf("%8d | %7s | %7.2f | %10.1f | %9.1f | %15.3f | %14.3f | %11.1f | %11.1f | %d/%d\n",
                    f.objects, Label(f.kind), f.fileMb, f.loadMs, f.residentMb, f.idleCorePercent,
                    f.idleCorePercent * 0.6, f.latencyMedianMs, f.latencyP99Ms, f.answered, f.requests);
        complete = complete && f.loadMs >= 0 && f.answered == f.requests;
    }
    std::printf("(idle CPU over %d s; set latency over %d requests, one at a time)\n", options.idleSeconds,
                options.requests);
    std::printf("\n%8s | %7s | %-33s | %10s | %10s | %10s | %10s | %9s | %9s\n", "objects", "project",
                "set by", "dev med ms", "dev p99 ms", "cli med ms", "cli p99 ms", "to device", "to client");
    for (const Figures& f : all)
        for (const MethodFigures& m : f.methods) {
            std::printf("%8d | %7s | %-33s | %10.1f | %10.1f | %10.1f | %10.1f | %5d/%-3d | %5d/%-3d\n",
                        f.objects, Label(f.kind), m.method.c_str(), m.deviceMedianMs, m.deviceP99Ms,
                        m.clientMedianMs, m.clientP99Ms, m.toDevice, m.requests, m.toClient, m.requests);
            complete = complete && m.toDevice == m.requests && m.toClient == m.requests;
        }
    if (options.starts > 0) {
        std::printf("\n%8s | %7s | %15s | %15s | %9s | %18s\n", "objects", "project", "listen med ms",
                    "demo med ms", "ratio", " bare read med ms");
        for (const Figures& f : all) {
            std::printf("%8d | %7s | %15.1f | %15.1f | %9.2f | %18.1f\n", f.objects, Label(f.kind),
                        f.startsMedianMs, f.demoMedianMs,
                        f.demoMedianMs > 0 ? f.startsMedianMs / f.demoMedianMs : -1.0, f.bareReadMedianMs);
            complete = complete && f.startsMedianMs > 0 && f.demoMedianMs > 0;
        }
        std::printf("(medians over %d starts each, project and demo home by turns, without hardware; the bare\n"
                    " read: the project's file split into bare records on one thread in a fresh process by\n"
                    " EngineReadFloor, nothing checked or linked: a floor under the project's load)\n",
                    options.starts);
    }
    for (const Figures& f : all)
        std::printf(
            "%d objects (%s): SIGTERM to the end of the engine with a silent client signed on: %.0f ms\n",
            f.objects, Label(f.kind), f.stopMs);
    return complete ? 0 : 1;
}
