// The engine keeps its registration at the central: a central that comes up
// after the engine, restarts while it runs or drops the registration gets
// "init" on every port again and its device reports reach the engine; a value
// set while it was away is what the central, the engine and a client show;
// one that stays up gets it once, whatever its keep-alive habit; a silent one
// holds up no other port or interface. Every signal that ends a console
// program ends the engine in order.

#include "testsupport/ChildProcess.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/ServedEngineFixture.h"
#include "testsupport/SilentListener.h"
#include "testsupport/SimulatedCentral.h"
#include "testsupport/TestProject.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using EngineTest::Params;
using XmlRpc::XmlRpcValue;

const std::string kLamp = "KEQ0000001:1";  // polled at the start
const std::string kDoor = "KEQ0000002:1";  // reports "event"s
const std::string kValve = "KEQ0000003:1"; // set by the test

enginefile::Project CentralHome(int port, bool saveValues = false) {
    testproject::Home h;
    h.project.config.centralAddress = "127.0.0.1";
    h.project.config.ownAddress = "127.0.0.1";
    h.project.config.ownRpcPort = port;
    h.project.config.saveValues = saveValues;
    const struct {
        const char* name;
        const std::string& address;
        int hc;
    } objects[] = {{"LAMPE", kLamp, 2}, {"TUER", kDoor, 0}, {"VENTIL", kValve, 0}};
    for (const auto& o : objects) {
        const int index = h.Add(o.name, 'N', testproject::ValueType::Int, "0");
        h.project.variables[static_cast<std::size_t>(index)].name = std::string(o.name) + "." + o.name;
        enginefile::Object& object = h.project.objects[static_cast<std::size_t>(index)];
        object.hc = o.hc;
        enginefile::Device d = testproject::Device(o.address, "STATE");
        d.interfaceIndex = -1; // the default central
        object.devices.push_back(d);
    }
    return h.project;
}

bool WaitFor(const std::function<bool()>& done, int limitMs = 60000) {
    for (int waited = 0; waited < limitMs; waited += 20) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// The registrations (not the withdrawals) of each port's id at the central.
long Inits(const SimulatedCentral& central, const std::string& id) {
    long n = 0;
    for (const SimulatedCentral::Call& call : central.calls())
        if (call.method == "init" && call.params.size() == 2 && call.params.checkedAt(1).getString() == id) ++n;
    return n;
}

bool RegisteredOnEveryPort(const SimulatedCentral& central) {
    return Inits(central, "70") >= 1 && Inits(central, "71") >= 1 && Inits(central, "80") >= 1;
}

// SimCentral, the simulated central, as a process on the central's port:
// started, killed and started again as a real central is; its request log
// shows every call it served.
class CentralProcess {
public:
    // lamp: the lamp's state the central starts with; options: SimCentral's
    // further options (--idle-ms, --no-ping).
    CentralProcess(const fs::path& folder, int port, int run, int lamp = 1,
                   const std::vector<std::string>& options = {})
        : port_(port) {
        const fs::path devices = folder / ("central-devices-" + std::to_string(run) + ".txt");
        EngineTest::WriteFile(devices, "description " + kLamp +
                                           " VALUES STATE ID=STATE;TYPE=BOOL\n"
                                           "description " +
                                           kDoor +
                                           " VALUES STATE ID=STATE;TYPE=BOOL\n"
                                           "value " +
                                           kLamp + " STATE " + std::to_string(lamp) + "\n");
        log_ = folder / ("central-" + std::to_string(run) + ".log");
        const std::string p = std::to_string(port);
        std::vector<std::string> args{EngineTest::ProgramPath("SimCentral"),
                                      "--xmlrpc",
                                      p,
                                      "--devices",
                                      devices.string(),
                                      "--log",
                                      log_.string()};
        args.insert(args.end(), options.begin(), options.end());
        child_ = std::make_unique<ChildProcess>(
            args, (folder / ("central-" + std::to_string(run) + ".out")).string());
        WaitFor([&] { return LoopbackPortAnswers(port); }, 10000);
    }
    ~CentralProcess() { Kill(); }
    // The central ends at once, as a power cut or a crash ends it.
    void Kill() {
        if (!child_) return;
        child_->Signal(SIGKILL);
        child_->Wait(std::chrono::seconds(10));
        child_.reset();
    }
    // How often a call of the log holds the text ("init [...,70]").
    int Count(const std::string& text) const {
        const std::string all = EngineTest::ReadFile(log_);
        int n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
            ++n;
        return n;
    }
    int Inits(const std::string& id) const { return Count(" init [xmlrpc://127.0.0.1:" + ownPort + "," + id + "]"); }
    bool RegisteredOnEveryPort() const { return Inits("70") >= 1 && Inits("71") >= 1 && Inits("80") >= 1; }
    // A door report to every registered callback; true when each took it.
    bool Event(const std::string& address, bool value) const {
        XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port_));
        client.setConnectTimeout(3000);
        client.setReplyTimeout(15000);
        XmlRpcValue result;
        return client.execute("sim.event", Params({address, "STATE", value}), result) && result == XmlRpcValue(true);
    }
    std::string Log() const { return EngineTest::ReadFile(log_); }
    // A control call ("sim.forget"), or a read of what the central holds.
    XmlRpcValue Call(const std::string& method, const XmlRpcValue& params) const {
        XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port_));
        client.setConnectTimeout(3000);
        client.setReplyTimeout(15000);
        XmlRpcValue result;
        if (!client.execute(method, params, result) || client.faultReceived()) return XmlRpcValue("<failed>");
        return result;
    }
    // The datapoint's state at the central: 0 or 1, -1 for none.
    int State(const std::string& address) const {
        const XmlRpcValue v = Call("getValue", Params({address, "STATE"}));
        return v.type() == XmlRpc::XmlRpcValueType::Boolean ? (v.getBool() ? 1 : 0) : -1;
    }

    std::string ownPort; // the engine's port, as its callback address names it

private:
    int port_;
    fs::path log_;
    std::unique_ptr<ChildProcess> child_;
};

class DravixCentralKept : public ::testing::Test {
protected:
    void Start() {
        file = folder.path() / "home.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(file.string(), CentralHome(port), {}, &error)) << error;
        const std::string c = std::to_string(centralPort);
        engine.noHardware = false;
        engine.extraEnvironment.push_back("DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c + ",3456=" + c);
        ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
    }
    CentralProcess& CentralUp(int lamp = 1, const std::vector<std::string>& options = {}) {
        central = std::make_unique<CentralProcess>(folder.path(), centralPort, ++runs, lamp, options);
        central->ownPort = std::to_string(port);
        return *central;
    }
    // The object's value as "getvarbyname" gives it ("NAME=value"); -1 for none.
    int Value(const std::string& name) {
        const XmlRpcValue answer = engine.call("getvarbyname", Params({1, name}));
        if (answer.type() != XmlRpc::XmlRpcValueType::Array || answer.size() != 1 ||
            answer.checkedAt(0).type() != XmlRpc::XmlRpcValueType::String)
            return -1;
        const std::string text = answer.checkedAt(0).getString();
        return text.starts_with(name + "=") ? std::atoi(text.c_str() + name.size() + 1) : -1;
    }
    // A door report from the central reaches the engine.
    void DoorReportArrives(int value) {
        ASSERT_TRUE(central->Event(kDoor, value != 0)) << central->Log() << engine.output();
        EXPECT_TRUE(WaitFor([&] { return Value("TUER") == value; })) << engine.output();
    }
    void TearDown() override {
        if (engine.exitStatus() == -1 && !engine.exited()) {
            EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
        }
    }

public:
    // What the engine wrote: its output and its system log.
    std::string Lines() const { return engine.output() + EngineTest::ReadFile(folder.path() / "syslog.txt"); }

protected:
    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    const int centralPort = EngineTest::FreePort();
    fs::path file;
    EngineTest::EngineProcess engine;
    std::unique_ptr<CentralProcess> central;
    int runs = 0;
};

// A central that comes up 10 s after the engine (a power cut: the engine's
// machine boots faster) is registered on every port, the polled datapoints
// are read from it, and its door reports reach the engine.
TEST_F(DravixCentralKept, ACentralThatComesLateIsRegisteredAndRead) {
    Start();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    EXPECT_EQ(Value("LAMPE"), 0);
    CentralUp();
    ASSERT_TRUE(WaitFor([&] { return central->RegisteredOnEveryPort(); })) << central->Log() << engine.output();
    EXPECT_TRUE(WaitFor([&] { return Value("LAMPE") == 1; })) << "the lamp was not read\n" << engine.output();
    DoorReportArrives(1);
}

// A central that restarts (at once, or down for a few seconds while a value is
// set) is registered again; the value set meanwhile arrives once; its door
// reports reach the engine again. While it stays up it gets each "init" once.
TEST_F(DravixCentralKept, ACentralThatRestartsIsRegisteredAgain) {
    CentralUp();
    Start();
    ASSERT_TRUE(WaitFor([&] { return central->RegisteredOnEveryPort(); })) << central->Log() << engine.output();
    DoorReportArrives(1);
    // Two looks at each port later: no second "init".
    std::this_thread::sleep_for(std::chrono::seconds(11));
    for (const char* id : {"70", "71", "80"})
        EXPECT_EQ(central->Inits(id), 1) << id;

    const struct {
        const char* name;
        int downSeconds;
        int valve; // set while the central is down; 0: none
    } restarts[] = {{"at once", 0, 0}, {"down for 3 s", 3, 7}};
    int door = 1;
    for (const auto& r : restarts) {
        SCOPED_TRACE(r.name);
        central->Kill();
        if (r.valve != 0) {
            ASSERT_EQ(engine.call("setvarbyname", Params({"VENTIL.VENTIL=" + std::to_string(r.valve)})),
                      Params({1}));
        }
        std::this_thread::sleep_for(std::chrono::seconds(r.downSeconds));
        CentralUp();
        ASSERT_TRUE(WaitFor([&] { return central->RegisteredOnEveryPort(); })) << central->Log() << engine.output();
        door = 1 - door;
        DoorReportArrives(door);
        if (r.valve != 0) {
            const std::string set = " setValue [" + kValve + ",STATE,true]";
            ASSERT_TRUE(WaitFor([&] { return central->Count(set) >= 1; })) << central->Log() << engine.output();
            std::this_thread::sleep_for(std::chrono::seconds(3));
            EXPECT_EQ(central->Count(set), 1) << central->Log();
        }
    }
}

// A central that takes the calls and never answers: the three "init" go out
// side by side, each waiting for its own answer.
TEST_F(DravixCentralKept, ASilentCentralGetsEveryInitAtOnce) {
    SilentListener silent(centralPort);
    ASSERT_EQ(silent.port(), centralPort);
    // The lamp's read at the start waits as long as the registrations.
    engine.extraEnvironment.push_back("DRAVIX_PEER_REPLY_MS=30000");
    Start();
    int connections = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            connections += silent.takeConnections();
            return connections >= 4; // three "init" and the first read
        },
        25000))
        << connections << " connections\n"
        << engine.output();
    engine.signal(SIGTERM);
    ASSERT_TRUE(engine.waitExit(30000)) << engine.output();
    EXPECT_EQ(engine.exitStatus(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

// A visualisation client's callback server: records the pushes it gets.
class PushRecorder : public XmlRpc::XmlRpcServerMethod {
public:
    explicit PushRecorder(XmlRpc::XmlRpcServer& server) : XmlRpcServerMethod("setvisuval", &server) {}
    void execute(XmlRpcValue& params, XmlRpcValue& result) override {
        std::lock_guard lock(mutex_);
        pushes_.push_back(params);
        result = XmlRpcValue(1);
    }
    bool Got(const XmlRpcValue& params) const {
        std::lock_guard lock(mutex_);
        return std::find(pushes_.begin(), pushes_.end(), params) != pushes_.end();
    }
    // The text of the last value pushed for the object ("D1"); empty for none.
    std::string Last(int object) const {
        std::lock_guard lock(mutex_);
        for (auto it = pushes_.rbegin(); it != pushes_.rend(); ++it) {
            const XmlRpcValue& p = *it;
            if (p.size() == 2 && p.checkedAt(0).type() == XmlRpc::XmlRpcValueType::Int &&
                p.checkedAt(0).getInt() == object && p.checkedAt(1).type() == XmlRpc::XmlRpcValueType::String)
                return p.checkedAt(1).getString();
        }
        return {};
    }

private:
    mutable std::mutex mutex_;
    std::vector<XmlRpcValue> pushes_;
};

// SIGHUP (the terminal closed), SIGQUIT and the user signals end the engine
// as SIGTERM does: the state file is written, every port is unregistered,
// and the signed-on client is told.
TEST(DravixQuitSignals, EverySignalThatEndsTheProgramEndsItInOrder) {
    for (const int signal : {SIGHUP, SIGQUIT, SIGUSR1, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        EngineTest::TempFolder folder;
        const int port = EngineTest::FreePort();
        SimulatedCentral central;
        ASSERT_TRUE(central.start(0, -1));
        SimulatedCentral client;
        PushRecorder pushes(client.server());
        ASSERT_TRUE(client.start(0, -1));
        const fs::path file = folder.path() / "home.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(file.string(), CentralHome(port, true), {}, &error)) << error;
        EngineTest::EngineProcess engine;
        engine.noHardware = false;
        const std::string c = std::to_string(central.port());
        engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c + ",3456=" + c};
        ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
        ASSERT_TRUE(WaitFor([&] { return RegisteredOnEveryPort(central); })) << engine.output();
        XmlRpcValue signOn;
        signOn[0] = 1001;
        signOn[1] = "127.0.0.1;" + std::to_string(client.port()) + ";V";
        ASSERT_TRUE(WaitFor([&] {
            const XmlRpcValue answer = engine.call("comdravix", signOn);
            if (answer.type() != XmlRpc::XmlRpcValueType::Array || answer.size() != 1 ||
                answer.checkedAt(0).type() != XmlRpc::XmlRpcValueType::String)
                return false;
            const std::string slot = answer.checkedAt(0).getString();
            return !slot.empty() && slot[0] >= '0' && slot[0] <= '9'; // not "-1", "*A"
        })) << engine.output();
        ASSERT_EQ(engine.call("setvarbyname", Params({"VENTIL.VENTIL=5"})), Params({1}));

        engine.signal(signal);
        ASSERT_TRUE(engine.waitExit(30000)) << engine.output();
        EXPECT_EQ(engine.exitStatus(), 128 + signal) << engine.output();
        EXPECT_NE(EngineTest::ReadFile(folder.path() / "home.###").find("VENTIL.VENTIL=5"), std::string::npos)
            << "no state file with the value set";
        EXPECT_EQ(Inits(central, ""), 3) << engine.output();
        EXPECT_TRUE(pushes.Got(Params({-2, "IE"}))) << "the client was not told";
    }
}

// A visualisation client signs on at the engine and gets its pushes.
bool SignOnClient(EngineTest::EngineProcess& engine, int clientPort) {
    XmlRpcValue signOn;
    signOn[0] = 1001;
    signOn[1] = "127.0.0.1;" + std::to_string(clientPort) + ";V";
    return WaitFor([&] {
        const XmlRpcValue answer = engine.call("comdravix", signOn);
        if (answer.type() != XmlRpc::XmlRpcValueType::Array || answer.size() != 1 ||
            answer.checkedAt(0).type() != XmlRpc::XmlRpcValueType::String)
            return false;
        const std::string slot = answer.checkedAt(0).getString();
        return !slot.empty() && slot[0] >= '0' && slot[0] <= '9'; // not "-1", "*A"
    });
}

// The lamp is switched while the central is away (down at once, for half a
// second, for 2 s); the central comes back with the state the lamp had. The
// held "setValue" goes out before the new registration's read: the central,
// the engine and the client all end with the state set, not the old one.
TEST_F(DravixCentralKept, AValueSetWhileTheCentralIsAwayIsTheValueShown) {
    CentralUp(1);
    Start();
    ASSERT_TRUE(WaitFor([&] { return central->RegisteredOnEveryPort() && Value("LAMPE") == 1; }))
        << central->Log() << engine.output();
    SimulatedCentral client;
    PushRecorder pushes(client.server());
    ASSERT_TRUE(client.start(0, -1));
    ASSERT_TRUE(SignOnClient(engine, client.port())) << engine.output();

    int shown = 1;
    for (const int downMs : {0, 500, 2000}) {
        SCOPED_TRACE("down for " + std::to_string(downMs) + " ms");
        const int set = 1 - shown;
        central->Kill();
        ASSERT_EQ(engine.call("setvarbyname", Params({"LAMPE.LAMPE=" + std::to_string(set)})), Params({1}));
        std::this_thread::sleep_for(std::chrono::milliseconds(downMs));
        CentralUp(shown); // the lamp comes back as it was
        const std::string setCall = " setValue [" + kLamp + ",STATE," + (set ? "true" : "false") + "]";
        const std::string read = " getValue [" + kLamp + ",STATE]";
        ASSERT_TRUE(WaitFor([&] {
            return central->RegisteredOnEveryPort() && central->Count(setCall) >= 1 &&
                   central->Count(read) >= 1;
        })) << central->Log()
            << engine.output();
        const std::string log = central->Log();
        EXPECT_LT(log.find(setCall), log.find(read)) << "read before the held set\n" << log;
        // Whatever the read brought has reached the engine and the client.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_EQ(central->State(kLamp), set);
        EXPECT_EQ(Value("LAMPE"), set) << engine.output();
        EXPECT_TRUE(WaitFor([&] { return pushes.Last(0) == "D" + std::to_string(set); }, 10000))
            << "the client shows " << pushes.Last(0);
        shown = set;
    }
}

// The system log and what the engine wrote to standard error.
std::string EngineLines(const fs::path& folder, const EngineTest::EngineProcess& engine) {
    return engine.output() + EngineTest::ReadFile(folder / "syslog.txt");
}

int Occurrences(const std::string& all, const std::string& text) {
    int n = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
        ++n;
    return n;
}

// A central that closes a kept connection after 3 s idle (an HTTP server's
// keep-alive timeout), with its "ping" and without, for two minutes: one
// "init" per port, the start's read only, and its door reports arrive.
TEST(DravixCentralHabits, ACentralThatClosesIdleConnectionsIsRegisteredOnce) {
    struct TRun {
        const char* name;
        std::vector<std::string> options;
        EngineTest::TempFolder folder;
        int port = EngineTest::FreePort();
        int centralPort = EngineTest::FreePort();
        EngineTest::EngineProcess engine;
        std::unique_ptr<CentralProcess> central;
    };
    TRun runs[2];
    runs[0].name = "with ping";
    runs[0].options = {"--idle-ms", "3000"};
    runs[1].name = "without ping";
    runs[1].options = {"--idle-ms", "3000", "--no-ping"};
    for (TRun& r : runs) {
        SCOPED_TRACE(r.name);
        r.central = std::make_unique<CentralProcess>(r.folder.path(), r.centralPort, 1, 1, r.options);
        r.central->ownPort = std::to_string(r.port);
        const fs::path file = r.folder.path() / "home.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(file.string(), CentralHome(r.port), {}, &error)) << error;
        const std::string c = std::to_string(r.centralPort);
        r.engine.noHardware = false;
        r.engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c +
                                     ",3456=" + c};
        ASSERT_TRUE(r.engine.start(r.folder.path(), file, r.port)) << r.engine.output();
    }
    std::this_thread::sleep_for(std::chrono::minutes(2));
    for (TRun& r : runs) {
        SCOPED_TRACE(r.name);
        for (const char* id : {"70", "71", "80"})
            EXPECT_EQ(r.central->Inits(id), 1) << id << "\n" << r.central->Log();
        EXPECT_EQ(r.central->Count(" getValue ["), 1) << r.central->Log();
        ASSERT_TRUE(r.central->Event(kDoor, true)) << r.central->Log();
        EXPECT_TRUE(WaitFor([&] {
            const XmlRpcValue answer = r.engine.call("getvarbyname", Params({1, "TUER"}));
            return answer == Params({"TUER=1"});
        })) << r.engine.output();
        EXPECT_EQ(r.engine.stop(), EngineTest::EngineProcess::kQuitStatus) << r.engine.output();
    }
}

// A central that loses the registration while it stays up and answers: one
// that drops it (events it could not deliver), with and without its "ping",
// and one that closes each connection after its answer and restarts between
// two looks. Each is registered again (with "ping" at the next look, else
// within the renewal period, here 20 s), its door reports arrive from then
// on, and a central without "ping" is named once per port in the system log.
TEST_F(DravixCentralKept, ACentralThatDropsTheRegistrationIsRegisteredAgain) {
    engine.extraEnvironment.push_back("DRAVIX_CENTRAL_RENEW_S=20");
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {{"with ping", {}}, {"without ping", {"--no-ping"}}};
    bool started = false;
    int door = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CentralUp(1, c.options);
        if (!started) Start();
        started = true;
        ASSERT_TRUE(WaitFor([&] { return central->RegisteredOnEveryPort(); }))
            << central->Log() << engine.output();
        ASSERT_EQ(central->Call("sim.forget", Params({})), XmlRpcValue(true));
        EXPECT_FALSE(central->Event(kDoor, door == 0)) << "the central still delivers";
        ASSERT_TRUE(WaitFor([&] { return central->Inits("71") >= 2; }, 60000))
            << central->Log() << engine.output();
        door = 1 - door;
        DoorReportArrives(door);
        central->Kill();
    }
    const std::string lines = EngineLines(folder.path(), engine);
    EXPECT_EQ(Occurrences(lines, "Registration renewed at long intervals"), 3) << lines;
}

// A central that answers every call 3 s late (inside the reply limit): its
// answers are answers. It is registered once per port and asked "ping" at
// every look; a value set reaches it; killed and started again, it is
// registered again at once, and its door reports arrive.
TEST_F(DravixCentralKept, ASlowCentralIsJudgedByItsOwnPace) {
    const std::vector<std::string> slow{"--answer-ms", "3000"};
    CentralUp(1, slow);
    Start();
    ASSERT_TRUE(WaitFor([&] { return central->RegisteredOnEveryPort(); }))
        << central->Log() << engine.output();
    std::this_thread::sleep_for(std::chrono::seconds(20)); // a few looks at each port
    for (const char* id : {"70", "71", "80"})
        EXPECT_EQ(central->Inits(id), 1) << id << "\n" << central->Log();
    const int pings = central->Count(" ping [");
    ASSERT_EQ(engine.call("setvarbyname", Params({"VENTIL.VENTIL=1"})), Params({1}));
    const std::string set = " setValue [" + kValve + ",STATE,true]";
    EXPECT_TRUE(WaitFor([&] { return central->Count(set) == 1; }, 20000)) << central->Log();
    std::this_thread::sleep_for(std::chrono::seconds(6));
    EXPECT_GT(central->Count(" ping ["), pings) << "no longer asked \"ping\"\n" << central->Log();
    EXPECT_EQ(central->Inits("71"), 1) << central->Log();

    central->Kill();
    CentralUp(1, slow);
    ASSERT_TRUE(WaitFor([&] { return central->RegisteredOnEveryPort(); }, 30000))
        << central->Log() << engine.output();
    DoorReportArrives(1);
}

// A central answering every call 3 s late, the valve set every 0.5 s for
// 12 s: the sets of the datapoint go newest first (one in flight, one
// waiting), so the device ends on the last value soon after the last set and
// gets about one call per answer time, not 24 calls one after the other.
// SIGTERM while calls wait: one line counts what the quit dropped; no
// "held" line and no lost registration.
TEST_F(DravixCentralKept, SetsBehindASlowCentralGoNewestFirstAndTheQuitSaysWhatItDropped) {
    CentralUp(1, {"--answer-ms", "3000"});
    Start();
    ASSERT_TRUE(WaitFor([&] { return central->RegisteredOnEveryPort(); })) << central->Log() << engine.output();
    const auto set = [&](int value) {
        ASSERT_EQ(engine.call("setvarbyname", Params({"VENTIL.VENTIL=" + std::to_string(value)})), Params({1}));
    };
    const std::string call = " setValue [" + kValve + ",STATE,";
    for (int i = 1; i <= 24; ++i) {
        set(i % 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // The last call the central took holds the last value (false).
    const auto lastCallHolds = [&](const std::string& value) {
        const std::string log = central->Log();
        const std::size_t at = log.rfind(call);
        return at != std::string::npos && log.compare(at + call.size(), value.size(), value) == 0;
    };
    EXPECT_TRUE(WaitFor([&] { return lastCallHolds("false]"); }, 20000)) << central->Log();
    EXPECT_LE(central->Count(call), 12 / 3 + 3) << central->Log();

    set(1); // in flight when the quit comes
    set(0); // waiting
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    const std::string lines = Lines();
    EXPECT_EQ(Occurrences(lines, "Registration lost"), 0) << lines;
    EXPECT_EQ(Occurrences(lines, "Device call held"), 0) << lines;
    EXPECT_EQ(Occurrences(lines, "device calls dropped by the quit"), 1) << lines;
}

// A central away for longer than the first tries' waits add up to, while a
// value is set: once it is back, the held call reaches it and "init" follows
// at once on every port (a central registered before is tried every 2 s, and
// at once when a call to it is answered). The log says once that the call
// was held and once that it was delivered, and once per port that the
// registration was lost and renewed.
TEST_F(DravixCentralKept, ACentralBackFromAnOutageIsRegisteredAtOnce) {
    CentralUp();
    Start();
    ASSERT_TRUE(WaitFor([&] { return central->RegisteredOnEveryPort(); }))
        << central->Log() << engine.output();
    DoorReportArrives(1);
    central->Kill();
    ASSERT_EQ(engine.call("setvarbyname", Params({"VENTIL.VENTIL=4"})), Params({1}));
    std::this_thread::sleep_for(std::chrono::seconds(16)); // the long back-off would wait 15 s by now
    CentralUp();
    // Well within the long back-off's 15 s.
    ASSERT_TRUE(WaitFor([&] { return central->RegisteredOnEveryPort(); }, 8000))
        << central->Log() << engine.output();
    const std::string set = " setValue [" + kValve + ",STATE,true]";
    EXPECT_TRUE(WaitFor([&] { return central->Count(set) == 1; }, 8000)) << central->Log();
    DoorReportArrives(0);

    // The central holds the registration before the engine has its answer and says so.
    WaitFor([&] { return Occurrences(EngineLines(folder.path(), engine), "Registration renewed after ") >= 3; });
    const std::string lines = EngineLines(folder.path(), engine);
    const std::string called = "127.0.0.1:" + std::to_string(centralPort) + " (the central)";
    EXPECT_EQ(Occurrences(lines, "Device call held (did not reach; sent when the peer answers): setValue " +
                                     kValve + " STATE -> " + called),
              1)
        << lines;
    EXPECT_EQ(Occurrences(lines, "Device call delivered after "), 1) << lines;
    EXPECT_EQ(Occurrences(lines, "Device call not answered"), 0) << lines;
    EXPECT_EQ(Occurrences(lines, "Device call did not reach"), 0) << lines;
    EXPECT_EQ(Occurrences(lines, "Registration lost: "), 3) << lines;
    EXPECT_EQ(Occurrences(lines, "Registration renewed after "), 3) << lines;
    EXPECT_NE(lines.find("(127.0.0.1:" + std::to_string(centralPort) + ")"), std::string::npos) << lines;
}

// A central whose "PONG" is late or stops is not registered again and again
// (before, each look of 3 s sent "init" again, about one per port every 4 s):
// at most one "init" per port after the first over 45 s, no "Registration
// lost" line; killed and started again it is registered again on every port.
void LatePongsCostNoInitStorm(DravixCentralKept& test, CentralProcess& central,
                              const std::function<CentralProcess&()>& restart, const std::string& said) {
    ASSERT_TRUE(WaitFor([&] { return central.RegisteredOnEveryPort(); })) << central.Log();
    std::this_thread::sleep_for(std::chrono::seconds(45));
    for (const char* id : {"70", "71", "80"})
        EXPECT_LE(central.Inits(id), 2) << id << "\n" << central.Log();
    const std::string lines = test.Lines();
    EXPECT_EQ(Occurrences(lines, "Registration lost"), 0) << lines;
    EXPECT_GE(Occurrences(lines, said), 1) << lines;
    central.Kill();
    CentralProcess& again = restart();
    EXPECT_TRUE(WaitFor([&] { return again.RegisteredOnEveryPort(); })) << again.Log() << lines;
}

TEST_F(DravixCentralKept, ALatePongIsSaidAsLateAndWaitedFor) {
    const std::vector<std::string> late{"--pong-ms", "4000"};
    CentralProcess& central = CentralUp(1, late);
    Start();
    LatePongsCostNoInitStorm(*this, central, [&]() -> CentralProcess& { return CentralUp(1, late); },
                             "\"PONG\" late: it came 4.");
    // The started one (the old one is gone): asked "ping" at every look, its
    // late "PONG" awaited, no further "init".
    CentralProcess& again = *this->central;
    const int pings = again.Count(" ping [");
    std::this_thread::sleep_for(std::chrono::seconds(12));
    EXPECT_GE(again.Count(" ping [") - pings, 3) << again.Log();
    for (const char* id : {"70", "71", "80"})
        EXPECT_EQ(again.Inits(id), 1) << id << "\n" << again.Log();
}

TEST_F(DravixCentralKept, APongThatStopsCostsOneInitPerPort) {
    const std::vector<std::string> stopping{"--pongs", "3"};
    CentralProcess& central = CentralUp(1, stopping);
    Start();
    LatePongsCostNoInitStorm(*this, central, [&]() -> CentralProcess& { return CentralUp(1, stopping); },
                             "Registration unproved: no \"PONG\" in time");
}

// A central that closes a kept connection after 0.5 s idle: each port is
// asked "ping" once per look period, not again at each close.
TEST(DravixCentralHabits, AClosingCentralIsNotPingedAtEachClose) {
    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    const int centralPort = EngineTest::FreePort();
    CentralProcess central(folder.path(), centralPort, 1, 1, {"--idle-ms", "500"});
    central.ownPort = std::to_string(port);
    const fs::path file = folder.path() / "home.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(file.string(), CentralHome(port), {}, &error)) << error;
    const std::string c = std::to_string(centralPort);
    EngineTest::EngineProcess engine;
    engine.noHardware = false;
    engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c + ",3456=" + c};
    ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
    ASSERT_TRUE(WaitFor([&] { return central.RegisteredOnEveryPort(); })) << central.Log() << engine.output();
    const int before = central.Count(" ping [");
    std::this_thread::sleep_for(std::chrono::seconds(40));
    const int pings = central.Count(" ping [") - before;
    // Three ports, a look every 5 s: 24 in 40 s (and one after a close while
    // the habit is learnt); a ping at each close would be about 60.
    EXPECT_LE(pings, 3 * (40 / 5 + 2)) << central.Log();
    EXPECT_GE(pings, 3 * (40 / 5) / 2) << central.Log(); // still asked at every look
    for (const char* id : {"70", "71", "80"})
        EXPECT_EQ(central.Inits(id), 1) << id << "\n" << central.Log();
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

// One central_peer.py process on a given port: HTTP/1.0, a connection per
// call, no "ping".
class ClosingCentral {
public:
    ClosingCentral(const fs::path& folder, int port, int run) : port_(port) {
        const fs::path portFile = folder / ("closing-" + std::to_string(run) + ".port");
        process_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3",
                                     std::string(HA_SOURCE_DIR) + "/testsupport/peers/central_peer.py",
                                     "--port-file", portFile.string(), "--port", std::to_string(port)},
            (folder / ("closing-" + std::to_string(run) + ".out")).string());
        WaitFor([&] { return !EngineTest::ReadFile(portFile).empty(); }, 20000);
    }
    XmlRpcValue Control(const std::string& method, const XmlRpcValue& params) const {
        XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port_) + "/RPC2");
        XmlRpcValue result;
        if (!client.execute(method, params, result) || client.faultReceived()) return XmlRpcValue("<failed>");
        return result;
    }
    int Inits(const std::string& id) const {
        XmlRpcValue calls = Control("test.calls", Params({"init"}));
        int n = 0;
        for (int i = 0; calls.type() == XmlRpc::XmlRpcValueType::Array && i < calls.size(); ++i)
            n += calls[i][1].size() == 2 && calls[i][1][1] == XmlRpcValue(id) ? 1 : 0;
        return n;
    }

private:
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

TEST_F(DravixCentralKept, AClosingCentralThatRestartsBetweenLooksIsRegisteredAgain) {
    engine.extraEnvironment.push_back("DRAVIX_CENTRAL_RENEW_S=20");
    auto closing = std::make_unique<ClosingCentral>(folder.path(), centralPort, 1);
    Start();
    ASSERT_TRUE(WaitFor([&] { return closing->Inits("71") >= 1; })) << engine.output();
    // Between two looks (each a second at most on loopback), 5 s apart.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    closing.reset();
    closing = std::make_unique<ClosingCentral>(folder.path(), centralPort, 2);
    ASSERT_TRUE(WaitFor([&] { return closing->Inits("71") >= 1; }, 60000)) << engine.output();
    const XmlRpcValue event = Params({"71", kDoor, "STATE", true});
    EXPECT_TRUE(WaitFor([&] {
        closing->Control("test.send", Params({"xml", "event", event}));
        return Value("TUER") == 1;
    })) << engine.output();
    // Said once per port, by the first look that cannot tell (at the one
    // central or the other).
    const auto told = [&] {
        return Occurrences(EngineLines(folder.path(), engine), "Registration renewed at long intervals");
    };
    WaitFor([&] { return told() >= 3; }, 20000);
    const std::string lines = EngineLines(folder.path(), engine);
    EXPECT_EQ(Occurrences(lines, "Registration renewed at long intervals"), 3) << lines;
}

// Two centrals as interfaces: one accepts and never answers (its calls wait
// 30 s), the other restarts. The restart is noticed and the second central
// registered again long before the silent one's calls give up, and its door
// reports arrive.
TEST_F(DravixCentralKept, ASilentInterfaceHoldsUpNoOtherInterface) {
    SilentListener silent(centralPort, 0x7F000002); // 127.0.0.2
    ASSERT_EQ(silent.port(), centralPort);
    CentralUp();
    enginefile::Project project = CentralHome(port);
    project.config.interfaces.push_back({"STILL", 10, "127.0.0.2", 0, 6000, ""});
    project.config.interfaces.push_back({"LIVE", 10, "127.0.0.1", 0, 6000, ""});
    for (enginefile::Object& object : project.objects)
        for (enginefile::Device& d : object.devices)
            d.interfaceIndex = 1;
    file = folder.path() / "home.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(file.string(), project, {}, &error)) << error;
    const std::string c = std::to_string(centralPort);
    engine.noHardware = false;
    engine.extraEnvironment.push_back("DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c +
                                      ",3456=" + c);
    engine.extraEnvironment.push_back("DRAVIX_PEER_REPLY_MS=30000");
    ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
    const auto registered = [&] {
        return central->Inits("LIVE_70") >= 1 && central->Inits("LIVE_71") >= 1 &&
               central->Inits("LIVE_80") >= 1;
    };
    ASSERT_TRUE(WaitFor(registered, 20000)) << central->Log() << engine.output();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    central->Kill();
    const auto restarted = std::chrono::steady_clock::now();
    CentralUp();
    ASSERT_TRUE(WaitFor(registered, 20000)) << central->Log() << engine.output();
    RecordProperty("restart_registered_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - restarted)
                                        .count()));
    DoorReportArrives(1);
}

} // namespace
