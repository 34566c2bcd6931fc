// The engine keeps its registration at the central: a central that comes up
// after the engine, or restarts while it runs, gets "init" on every port again
// and its device reports reach the engine; one that stays up gets it once; a
// silent one holds the start by one reply limit, not one per port. Every
// signal that ends a console program ends the engine in order.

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

// Calls of a method at the central, and of those the ones whose first
// parameters are as given.
long Count(const SimulatedCentral& central, const std::string& method, const std::vector<XmlRpcValue>& first = {}) {
    long n = 0;
    for (const SimulatedCentral::Call& call : central.calls()) {
        if (call.method != method) continue;
        bool same = true;
        for (std::size_t i = 0; i < first.size() && same; ++i)
            same = call.params.size() > static_cast<int>(i) && call.params[static_cast<int>(i)] == first[i];
        n += same ? 1 : 0;
    }
    return n;
}

// The registrations (not the withdrawals) of each port's id at the central.
long Inits(const SimulatedCentral& central, const std::string& id) {
    long n = 0;
    for (const SimulatedCentral::Call& call : central.calls())
        if (call.method == "init" && call.params.size() == 2 && call.params[1].getString() == id) ++n;
    return n;
}

bool RegisteredOnEveryPort(const SimulatedCentral& central) {
    return Inits(central, "70") >= 1 && Inits(central, "71") >= 1 && Inits(central, "80") >= 1;
}

class DravixCentralKept : public ::testing::Test {
protected:
    void Start(bool saveValues = false, std::vector<std::string> environment = {}) {
        file = folder.path() / "home.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(file.string(), CentralHome(port, saveValues), {}, &error)) << error;
        const std::string c = std::to_string(centralPort);
        engine.noHardware = false;
        engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c + ",3456=" + c};
        for (std::string& e : environment)
            engine.extraEnvironment.push_back(std::move(e));
        ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
    }
    // A fresh central on the central's port (the one before it is gone).
    SimulatedCentral& CentralUp(bool lampOn = true) {
        central = std::make_unique<SimulatedCentral>();
        central->setValue(kLamp, "STATE", XmlRpcValue(lampOn));
        for (int tries = 0; tries < 200 && !central->start(centralPort, -1); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(central->port(), centralPort);
        return *central;
    }
    int Value(const std::string& name) {
        const XmlRpcValue answer = engine.call("getvarbyname", Params({name + "." + name}));
        return answer.type() == XmlRpc::XmlRpcValueType::Int ? answer.getInt() : -1;
    }
    // A door report from the central reaches the engine.
    void DoorReportArrives(int value) {
        ASSERT_TRUE(central->sendEvent(kDoor, "STATE", XmlRpcValue(value != 0))) << engine.output();
        EXPECT_TRUE(WaitFor([&] { return Value("TUER") == value; })) << engine.output();
    }
    void TearDown() override {
        if (engine.exitStatus() == -1 && !engine.exited())
            EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    }

    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    const int centralPort = EngineTest::FreePort();
    fs::path file;
    EngineTest::EngineProcess engine;
    std::unique_ptr<SimulatedCentral> central;
};

// A central that comes up 10 s after the engine (a power cut: the engine's
// machine boots faster) is registered on every port, the polled datapoints
// are read from it, and its door reports reach the engine.
TEST_F(DravixCentralKept, ACentralThatComesLateIsRegisteredAndRead) {
    Start();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    EXPECT_EQ(Value("LAMPE"), 0);
    CentralUp();
    ASSERT_TRUE(WaitFor([&] { return RegisteredOnEveryPort(*central); })) << engine.output();
    EXPECT_TRUE(WaitFor([&] { return Value("LAMPE") == 1; })) << "the lamp was not read\n" << engine.output();
    DoorReportArrives(1);
}

// A central that restarts (at once, or down for a few seconds while a value is
// set) is registered again; the value set meanwhile arrives once; its door
// reports reach the engine again. While it stays up it gets each "init" once.
TEST_F(DravixCentralKept, ACentralThatRestartsIsRegisteredAgain) {
    CentralUp(false);
    Start();
    ASSERT_TRUE(WaitFor([&] { return RegisteredOnEveryPort(*central); })) << engine.output();
    DoorReportArrives(1);
    // Two looks at each port later: no second "init".
    std::this_thread::sleep_for(std::chrono::seconds(11));
    for (const char* id : {"70", "71", "80"})
        EXPECT_EQ(Inits(*central, id), 1) << id;

    const struct {
        const char* name;
        int downSeconds;
        int valve; // set while the central is down; 0: none
    } restarts[] = {{"at once", 0, 0}, {"down for 3 s", 3, 7}};
    int door = 1;
    for (const auto& r : restarts) {
        SCOPED_TRACE(r.name);
        central->stop();
        if (r.valve != 0) {
            ASSERT_EQ(engine.call("setvarbyname", Params({"VENTIL.VENTIL=" + std::to_string(r.valve)})),
                      Params({1}));
        }
        std::this_thread::sleep_for(std::chrono::seconds(r.downSeconds));
        CentralUp();
        ASSERT_TRUE(WaitFor([&] { return RegisteredOnEveryPort(*central); })) << engine.output();
        door = 1 - door;
        DoorReportArrives(door);
        if (r.valve != 0) {
            ASSERT_TRUE(WaitFor([&] { return Count(*central, "setValue", {XmlRpcValue(kValve)}) >= 1; }))
                << engine.output();
            std::this_thread::sleep_for(std::chrono::seconds(3));
            EXPECT_EQ(Count(*central, "setValue", {XmlRpcValue(kValve)}), 1) << engine.output();
        }
    }
}

// A central that takes the calls and never answers: the three "init" go out
// side by side, each waiting for its own answer.
TEST_F(DravixCentralKept, ASilentCentralGetsEveryInitAtOnce) {
    SilentListener silent(centralPort);
    ASSERT_EQ(silent.port(), centralPort);
    // The lamp's read at the start waits as long as the registrations.
    Start(false, {"DRAVIX_PEER_REPLY_MS=30000"});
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
                answer[0].type() != XmlRpc::XmlRpcValueType::String)
                return false;
            const std::string slot = answer[0].getString();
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
