// The engine keeps its registration at the central: a central that comes up
// after the engine, or restarts while it runs, gets "init" on every port again
// and its device reports reach the engine; one that stays up gets it once; a
// silent one holds the start by one reply limit, not one per port. Every
// signal that ends a console program ends the engine in order.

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
    CentralProcess(const fs::path& folder, int port, int run) : port_(port) {
        const fs::path devices = folder / "central-devices.txt";
        EngineTest::WriteFile(devices, "description " + kLamp + " VALUES STATE ID=STATE;TYPE=BOOL\n"
                                       "description " + kDoor + " VALUES STATE ID=STATE;TYPE=BOOL\n"
                                       "value " + kLamp + " STATE 1\n");
        log_ = folder / ("central-" + std::to_string(run) + ".log");
        const std::string p = std::to_string(port);
        child_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{EngineTest::ProgramPath("SimCentral"), "--xmlrpc", p, "--devices",
                                     devices.string(), "--log", log_.string()},
            (folder / ("central-" + std::to_string(run) + ".out")).string());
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
    CentralProcess& CentralUp() {
        central = std::make_unique<CentralProcess>(folder.path(), centralPort, ++runs);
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
        EXPECT_EQ(engine.exitStatus(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
        EXPECT_NE(EngineTest::ReadFile(folder.path() / "home.###").find("VENTIL.VENTIL=5"), std::string::npos)
            << "no state file with the value set";
        EXPECT_EQ(Inits(central, ""), 3) << engine.output();
        EXPECT_TRUE(pushes.Got(Params({-2, "IE"}))) << "the client was not told";
    }
}

} // namespace
