// The real engine against a simulated central written with Python's standard
// library (testsupport/peers/central_peer.py): the central calls the engine
// back in XML and in the Bin framing, answers its datapoint reads, and
// fails in the common ways (down at start, restarting, answering "init" too
// late, never answering). A recording peer stands in for a signed-on client.

#include "testsupport/ServedEngineFixture.h"
#include "testsupport/ChildProcess.h"

#include <memory>

namespace {

namespace fs = std::filesystem;
using EngineTest::Params;
using EngineTest::ReadFile;
using XmlRpc::XmlRpcValue;

// Tries every 20 ms, by default 500 times, and once more after the last sleep. Only the sleeps are
// counted, so a condition that makes a remote call can stretch the real wait well beyond
// timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// One central_peer.py process.
class Central {
public:
    // Starts the process and waits until it has written its port to the port file. If that never
    // happens port_ stays 0, which Start refuses with its first assertion.
    Central(const fs::path& folder, const std::string& name, std::vector<std::string> options = {})
        : portFile_(folder / (name + ".port")) {
        // A file left by an earlier process of the same name would be read at once and give the
        // old port.
        fs::remove(portFile_);
        std::vector<std::string> args = {"/usr/bin/python3",
                                         std::string(HA_SOURCE_DIR) + "/testsupport/peers/central_peer.py",
                                         "--port-file", portFile_.string()};
        // Options come after the fixed arguments; the tests use them to fix the port, name the
        // engine's address, or delay or withhold answers.
        args.insert(args.end(), options.begin(), options.end());
        process_ = std::make_unique<ChildProcess>(args, (folder / (name + ".out")).string());
        WaitUntil([&] {
            const std::string text = ReadFile(portFile_);
            if (!text.empty()) port_ = std::stoi(text);
            return port_ != 0;
        });
    }
    int port() const { return port_; }
    // port_ keeps its number, but a test that starts a successor on the same port copies it first.
    void kill() { process_.reset(); }

    // Each call uses a client of its own. A failed call and a fault both come back as the text
    // "<failed>", so a comparison in a test fails with something readable instead of an unset
    // value.
    XmlRpcValue Control(const std::string& method, const XmlRpcValue& params) {
        XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port_) + "/RPC2");
        XmlRpcValue result;
        if (!client.execute(method, params, result) || client.faultReceived()) return XmlRpcValue("<failed>");
        return result;
    }
    // The central calls the engine ("xml" or "bin") and hands back its answer.
    XmlRpcValue Send(const std::string& framing, const std::string& method, const XmlRpcValue& params) {
        return Control("test.send", Params({framing, method, params}));
    }
    // [[seconds, params], ...] of the method's calls.
    XmlRpcValue Calls(const std::string& method) { return Control("test.calls", Params({method})); }
    // Counts the calls that have the given text as first or second parameter, or all calls if the
    // text is empty. Count("setValue", "FHZ1:1234") finds the device address in first place, and
    // Count("init", "CCU1_71") finds the interface id without the caller having to know its
    // position.
    int Count(const std::string& method, const std::string& firstOrSecond = {}) {
        XmlRpcValue calls = Calls(method);
        int n = 0;
        for (int i = 0; i < calls.size(); ++i) {
            XmlRpcValue& params = calls[i][1];
            // The loop below stops at the first match, so a call counts once even if both
            // parameters fit. The type is tested before getString because parameters can also be
            // numbers, booleans or arrays.
            bool match = firstOrSecond.empty();
            for (int p = 0; p < params.size() && p < 2 && !match; ++p)
                match = params[p].type() == XmlRpc::XmlRpcValueType::String &&
                        params[p].getString() == firstOrSecond;
            n += match ? 1 : 0;
        }
        return n;
    }
    // Sets what the central answers when the engine reads this datapoint. The tests call it before
    // Start, so that the engine's first read already finds the value.
    void SetValue(const std::string& address, const std::string& datapoint, const XmlRpcValue& value) {
        Control("test.setValue", Params({address, datapoint, value}));
    }

private:
    fs::path portFile_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
};

// A signed-on client: recording_peer.py writes every push as a JSON line.
class Client {
public:
    // The folder is new for each test and holds one client, so no old port file has to be removed
    // here as it is for Central.
    explicit Client(const fs::path& folder) : log_(folder / "client.log"), portFile_(folder / "client.port") {
        process_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3",
                                     std::string(HA_SOURCE_DIR) + "/engine/rpc/tests/peers/recording_peer.py",
                                     log_.string(), portFile_.string()},
            (folder / "client.out").string());
        WaitUntil([&] {
            const std::string text = ReadFile(portFile_);
            if (!text.empty()) port_ = std::stoi(text);
            return port_ != 0;
        });
    }
    int port() const { return port_; }
    // Looks for the exact line that Python's json module writes, spaces included: for object 0 and
    // "D1" it is {"method": "setvisuval", "params": [0, "D1"]}. The whole log is searched, so an
    // equal push from earlier in the test satisfies the wait at once; a test that awaits a second
    // push needs a different value.
    bool WaitForPush(int object, const std::string& text) const {
        const std::string line =
            R"({"method": "setvisuval", "params": [)" + std::to_string(object) + R"(, ")" + text + R"("]})";
        return WaitUntil([&] { return ReadFile(log_).find(line) != std::string::npos; });
    }
    std::string log() const { return ReadFile(log_); }

private:
    fs::path log_, portFile_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
};

// Object indices, in the order of the add calls in CallbackHome. Moving or inserting an object
// there shifts the numbers that the pushes carry.
enum Objects : int { kLamp = 0, kMissing, kCounter, kRocker, kThermostat };

// Builds the project the scenarios share: one interface and five objects, each with one device and
// one integer value variable that starts at 0.
enginefile::Project CallbackHome(int port, bool saveValues, bool readAtStart) {
    using namespace enginefile;
    Project p = testproject::LoopbackProject(port, "1;Rufhaus;05.06.2022;x;4.3-1");
    p.config.historyFolder = "hist/";
    p.config.saveValues = saveValues;
    // Left out of the normal case: set to 1, the engine doesn't read the datapoints when it
    // starts.
    if (!readAtStart) p.config.noHdwRequest = 1;
    p.config.interfaces.push_back({"CCU1", 10, "127.0.0.1", 0, 6000, ""});
    p.init.sysLog = true;
    auto add = [&p](std::string name, Device device, int hc) {
        // Objects and variables are added in pairs, so one index serves as the variable's owner
        // and as the object's valueVar. Adding a variable without an object would break this for
        // all later pairs.
        const int index = static_cast<int>(p.objects.size());
        Variable v;
        v.name = name + "." + name;
        v.owner = index;
        v.objectValue = true;
        v.type = ValueType::Int;
        v.startValue = "0";
        p.variables.push_back(v);
        Object o;
        // The name is moved away here, so the variable's name has to be built from it beforehand.
        o.name = std::move(name);
        o.kind = 'N';
        o.valueVar = index;
        o.hc = hc;
        o.devices.push_back(std::move(device));
        p.objects.push_back(std::move(o));
    };
    auto device = [](std::string address, std::string datapoint, int kind, int bt) {
        Device d;
        d.address = std::move(address);
        d.datapoint = std::move(datapoint);
        d.interfaceKind = kind;
        d.bt = bt;
        // Index 0 is CCU1, the project's single interface.
        d.interfaceIndex = 0;
        return d;
    };
    // LAMP, MISSING and COUNTER have hc 2 and are the three datapoints the engine reads; ROCKER
    // and FHT have 0 and are not asked. No test gives the central a value for MISSING, so its read
    // is the one that fails.
    add("LAMP", device("ABC0012345:1", "STATE", 6000, 2001), 2);
    add("MISSING", device("MIS0000001:1", "STATE", 6000, 2001), 2);
    add("COUNTER", device("ABC0012346:1", "COUNT", 6000, 2001), 2);
    add("ROCKER", device("0081A2B3:3", "F6", 14000, 0), 0);
    add("FHT", device("FHZ1:1234", "DESIRED", 2000, 2000), 0);
    // back() is the thermostat only because it was added last.
    p.objects.back().deviceCode = 10020;
    return p;
}

// Each test has its own folder, port and engine. The order is fixed: first the central, or at
// least its port number, then Start, which writes the project and passes the port to the engine in
// its environment, and then SignOn for a client that is to receive pushes.
class CentralCallbacksScenario : public ::testing::Test {
protected:
    // Starts the engine with every central port (and the interface control
    // port) mapped to centralPort.
    void Start(int centralPort, bool saveValues = false, int replyMs = 3000, bool readAtStart = true) {
        // An ASSERT in a helper ends the helper, not the test that called it; the failure is still
        // recorded.
        ASSERT_GT(centralPort, 0);
        fs::create_directory(folder.path() / "hist");
        engineFile = folder.path() / "rufhaus.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(),
                                               CallbackHome(port, saveValues, readAtStart), {}, &error))
            << error;
        // The four ports 2000, 2001, 2010 and 3456 all lead to the one simulated central, so the
        // registrations for the different interface processes arrive in the same list of calls.
        const std::string c = std::to_string(centralPort);
        engine.noHardware = false;
        engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c + ",3456=" + c,
                                   "DRAVIX_PEER_REPLY_MS=" + std::to_string(replyMs)};
        ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();
    }
    void TearDown() override {
        // Stops an engine that is still running and checks that it ended by its regular quit. An
        // engine that has exited by itself is left alone.
        if (engine.exitStatus() == -1 && !engine.exited()) {
            EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
        }
    }
    // Signs the client on once execution runs.
    void SignOn(const Client& client) {
        // The sign-on is repeated until it succeeds, which shows as an array of one text beginning
        // with "0;". Type and size are checked first, because earlier answers may have another
        // form and getString needs a text.
        XmlRpcValue params = Params({1001, "127.0.0.1;" + std::to_string(client.port()) + ";V"});
        ASSERT_TRUE(WaitUntil([&] {
            XmlRpcValue answer = engine.call("comdravix", params);
            return answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 &&
                   answer[0].type() == XmlRpc::XmlRpcValueType::String &&
                   answer[0].getString().starts_with("0;");
        })) << engine.output();
    }
    // Gives "NAME=value" as the engine answers it. If the answer has another form its XML is
    // returned, which matches no expected value but shows up in the failure message.
    std::string Value(const std::string& object) {
        XmlRpcValue answer = engine.call("getvarbyname", Params({1, object}));
        return answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 ? answer[0].getString()
                                                                                     : answer.writeXml();
    }
    // Compares the whole text, for example "LAMP=1", so a value of 11 doesn't pass for 1.
    bool WaitForValue(const std::string& object, const std::string& expected) {
        return WaitUntil([&] { return Value(object) == object + "=" + expected; });
    }
    // The log lies in "hist", the history folder that CallbackHome sets; Start creates it before
    // the engine runs.
    std::string SysLog() const { return ReadFile(folder.path() / "hist" / "syslog.txt"); }
    bool WaitForLog(const std::string& text) {
        return WaitUntil([&] { return SysLog().find(text) != std::string::npos; });
    }
    std::string EngineUrl() const { return "xmlrpc://127.0.0.1:" + std::to_string(port); }

    EngineTest::TempFolder folder;
    // Chosen before the engine starts, because the project file and EngineUrl need the number too.
    int port = EngineTest::FreePort();
    fs::path engineFile;
    EngineTest::EngineProcess engine;
};

// Sends the same kinds of event in both framings and follows each to the client's push, which
// shows that the framing makes no difference to the value that arrives.
TEST_F(CentralCallbacksScenario, EventsInXmlAndBinReachObjectsAndTheClient) {
    Central central(folder.path(), "central");
    Start(central.port());
    // The registrations go out side by side: each may come last.
    ASSERT_TRUE(WaitUntil([&] {
        return central.Count("init", "CCU1_71") >= 1 && central.Count("init", "CCU1_70") >= 1 &&
               central.Count("rcvccudata") >= 1;
    })) << engine.output();
    // The wait above is satisfied by one call or more; these checks make sure that none was sent
    // twice.
    EXPECT_EQ(central.Count("init", "CCU1_71"), 1);
    EXPECT_EQ(central.Count("init", "CCU1_70"), 1);
    EXPECT_EQ(central.Count("rcvccudata"), 1);
    Client client(folder.path());
    SignOn(client);

    EXPECT_EQ(central.Send("xml", "event", Params({"BidCos-RF_71", "ABC0012345:1", "STATE", true})),
              XmlRpcValue(""));
    EXPECT_TRUE(client.WaitForPush(kLamp, "D1")) << client.log();
    EXPECT_EQ(central.Send("bin", "event", Params({"BidCos-RF_71", "ABC0012346:1", "COUNT", 42})),
              XmlRpcValue(""));
    EXPECT_TRUE(client.WaitForPush(kCounter, "D42")) << client.log();
    // The lamp now goes to false so that the awaited push, "D0", differs from the "D1" already in
    // the log.
    EXPECT_EQ(central.Send("bin", "event", Params({"BidCos-RF_71", "ABC0012345:1", "STATE", false})),
              XmlRpcValue(""));
    EXPECT_TRUE(client.WaitForPush(kLamp, "D0")) << client.log();

    // The two rocker telegrams differ in their fifth parameter, 0 and then 3. The push awaited for
    // the rocker is "D1".
    EXPECT_EQ(central.Send("xml", "enoevent", Params({"14001Qgateway", "0081A2B3", "F6", 0, 0, ""})),
              XmlRpcValue(""));
    EXPECT_EQ(central.Send("bin", "enoevent", Params({"14001Qgateway", "0081A2B3", "F6", 0, 3, ""})),
              XmlRpcValue(""));
    EXPECT_TRUE(client.WaitForPush(kRocker, "D1")) << client.log();
    EXPECT_EQ(client.log().find("[2, \"D1\"]"), client.log().rfind("[2, \"D1\"]")); // data 0 queued nothing

    for (const char* framing : {"xml", "bin"}) {
        // asArray turns the unset value into an empty array, which is what listDevices must
        // answer; an unset value would not compare equal to it.
        XmlRpcValue none;
        none.asArray();
        EXPECT_EQ(central.Send(framing, "listDevices", Params({"CCU1_71"})), none) << framing;
        EXPECT_EQ(central.Send(framing, "newDevices", Params({"CCU1_71", Params({})})), XmlRpcValue(""));
    }
    // An event the engine rejects is handed back by the central as a struct, with the fault's
    // message under "text".
    XmlRpcValue fault = central.Send("bin", "event", Params({"BidCos-RF_71", "ABC0012345:1", "SENSOR", 1}));
    EXPECT_EQ(fault["text"], XmlRpcValue("type error")) << fault.writeXml();
}

// With saveValues on, the engine reads the datapoints one after the other. The next test turns it
// off and gets all the reads at once.
TEST_F(CentralCallbacksScenario, PollingReadsTheCentralTwoSecondsApartAndLogsAFailedRead) {
    Central central(folder.path(), "central");
    central.SetValue("ABC0012345:1", "STATE", true);
    Start(central.port(), true);
    ASSERT_TRUE(WaitUntil([&] { return central.Count("getValue") >= 2; })) << engine.output();
    XmlRpcValue reads = central.Calls("getValue");
    // The reads follow the order of the objects, so the lamp comes first and the missing device
    // second.
    EXPECT_EQ(reads[0][1], Params({"ABC0012345:1", "STATE"}));
    EXPECT_EQ(reads[1][1], Params({"MIS0000001:1", "STATE"}));
    // The times are the central's own, in seconds; 1.9 leaves a little room below the two seconds.
    EXPECT_GE(reads[1][0].getDouble() - reads[0][0].getDouble(), 1.9);
    EXPECT_TRUE(WaitForValue("LAMP", "1"));
    EXPECT_TRUE(WaitForLog("CE3 - Hardwareabfrage fehlgeschlagen bei Adresse MIS0000001:1")) << SysLog();
}

TEST_F(CentralCallbacksScenario, StartUpReadAsksEveryPolledDatapointAtOnce) {
    Central central(folder.path(), "central");
    central.SetValue("ABC0012345:1", "STATE", true);
    central.SetValue("ABC0012346:1", "COUNT", 9);
    Start(central.port(), false);
    EXPECT_TRUE(WaitForValue("LAMP", "1"));
    EXPECT_TRUE(WaitForValue("COUNTER", "9"));
    // One read each for LAMP, MISSING and COUNTER. The failed one isn't repeated, and it doesn't
    // hold up the other two values.
    EXPECT_EQ(central.Count("getValue"), 3);
    EXPECT_TRUE(WaitForLog("CE3 - Hardwareabfrage fehlgeschlagen bei Adresse MIS0000001:1")) << SysLog();

    // The FHT thermostat is asked to report at the start and whenever its
    // interface process signs on again.
    const XmlRpcValue reportRequest = Params({"FHZ1:1234", "FHTCMD", 26143});
    // Waiting for exactly 1, 2 and 3 ties each request to its cause: the start, the sign-on as an
    // "event", and the sign-on as an "enoevent".
    ASSERT_TRUE(WaitUntil([&] { return central.Count("setValue", "FHZ1:1234") == 1; }));
    EXPECT_EQ(central.Calls("setValue")[0][1], reportRequest);
    EXPECT_EQ(central.Send("xml", "event", Params({"BidCos-RF_71", "FHZ1", "IFSIGNON", true})),
              XmlRpcValue(""));
    EXPECT_TRUE(WaitUntil([&] { return central.Count("setValue", "FHZ1:1234") == 2; }));
    EXPECT_EQ(central.Send("bin", "enoevent", Params({"14001", "FHZ1", "IFSIGNON", 0, 0})), XmlRpcValue(""));
    EXPECT_TRUE(WaitUntil([&] { return central.Count("setValue", "FHZ1:1234") == 3; }));
    EXPECT_EQ(central.Calls("setValue")[2][1], reportRequest);
}

// Each id is registered twice in all, once at the start and once after "interfacestart".
TEST_F(CentralCallbacksScenario, InterfaceStartMakesTheEngineRegisterAgain) {
    Central central(folder.path(), "central");
    Start(central.port());
    // The first round must be through before the central reports its start, or the counts of 2
    // below could not be told apart from a late first registration.
    ASSERT_TRUE(WaitUntil([&] { return central.Count("init", "CCU1_80") == 1; })) << engine.output();
    ASSERT_TRUE(WaitUntil([&] { return engine.call("comdravix", Params({200})) == Params({1}); }));
    EXPECT_EQ(central.Send("xml", "interfacestart", Params({"CCU1"})), Params({1}));
    // "setcentstate" is awaited first and the registrations are counted after it, so they have to
    // be complete by the time it arrives.
    EXPECT_TRUE(WaitUntil([&] { return central.Count("setcentstate") == 1; })) << engine.output();
    for (const char* id : {"CCU1_70", "CCU1_71", "CCU1_80"})
        EXPECT_EQ(central.Count("init", id), 2) << id;
    // An unknown interface name gets the same answer, 1.
    EXPECT_EQ(central.Send("bin", "interfacestart", Params({"NOSUCH"})), Params({1}));
}

TEST_F(CentralCallbacksScenario, CentralDownAtStartIsLoggedAndRegisteredOnItsInterfaceStart) {
    // Only the number is fixed here; the central started further down takes it over with "--port".
    const int centralPort = EngineTest::FreePort(); // nobody listens yet
    Start(centralPort);
    EXPECT_TRUE(WaitForLog("Registration failed: \"init\" did not reach interface CCU1 on port 2001"))
        << SysLog() << engine.output();
    // The test calls the engine itself, since no central is there to do it. Values from events are
    // accepted although the registration failed.
    EXPECT_EQ(engine.call("event", Params({"BidCos-RF_71", "ABC0012345:1", "STATE", true}), nullptr, true),
              XmlRpcValue(""));
    EXPECT_TRUE(WaitForValue("LAMP", "1"));

    // This central has had no "init" yet, so it is told the engine's address on its command line;
    // without it, it could not send "interfacestart".
    Central central(folder.path(), "central",
                    {"--port", std::to_string(centralPort), "--engine", EngineUrl()});
    ASSERT_EQ(central.port(), centralPort);
    EXPECT_EQ(central.Send("xml", "interfacestart", Params({"CCU1"})), Params({1}));
    EXPECT_TRUE(WaitUntil([&] { return central.Count("init", "CCU1_71") == 1; })) << engine.output();
    EXPECT_EQ(central.Send("bin", "event", Params({"BidCos-RF_71", "ABC0012346:1", "COUNT", 5})),
              XmlRpcValue(""));
    EXPECT_TRUE(WaitForValue("COUNTER", "5"));
}

// The engine keeps running while its central is replaced by a new process on the same port.
// Afterwards both directions are checked: an event into the engine and a value out to the device.
TEST_F(CentralCallbacksScenario, CentralRestartingWhileTheEngineRunsIsTakenBackOnItsInterfaceStart) {
    auto central = std::make_unique<Central>(folder.path(), "central");
    // Copied while the first central exists, because the new one must listen on the same port.
    const int centralPort = central->port();
    Start(centralPort);
    ASSERT_TRUE(WaitUntil([&] { return central->Count("init", "CCU1_80") == 1; }));
    central->kill();
    // A value for the device while the central is away: the call fails, and may be held and
    // sent once the central answers again, before the next one of the same device.
    ASSERT_TRUE(engine.call("setvarbyname", Params({"LAMP=1"})) == Params({1}));
    central = std::make_unique<Central>(
        folder.path(), "central2",
        std::vector<std::string>{"--port", std::to_string(centralPort), "--engine", EngineUrl()});
    ASSERT_EQ(central->port(), centralPort);
    EXPECT_EQ(central->Send("xml", "interfacestart", Params({"CCU1"})), Params({1}));
    EXPECT_TRUE(WaitUntil([&] { return central->Count("init", "CCU1_71") == 1; })) << engine.output();
    EXPECT_EQ(central->Send("bin", "event", Params({"BidCos-RF_71", "ABC0012346:1", "COUNT", 11})),
              XmlRpcValue(""));
    EXPECT_TRUE(WaitForValue("COUNTER", "11"));
    ASSERT_TRUE(engine.call("setvarbyname", Params({"LAMP=0"})) == Params({1}));
    // At least one, not exactly one: the value set while the central was away may arrive too,
    // ahead of this one.
    EXPECT_TRUE(WaitUntil([&] { return central->Count("setValue", "ABC0012345:1") >= 1; }));
}

// A central down long enough for the engine to find it away (a busy machine
// starts the new one late): the engine registers it once per port whether its
// "interfacestart" comes before the engine's next try or after it; the
// "interfacestart" is still answered with "setcentstate".
TEST_F(CentralCallbacksScenario, ACentralFoundAwayIsRegisteredOnceOnItsInterfaceStart) {
    auto central = std::make_unique<Central>(folder.path(), "central");
    const int centralPort = central->port();
    Start(centralPort);
    ASSERT_TRUE(WaitUntil([&] { return central->Count("init", "CCU1_71") == 1; }));
    // Two rounds with the same expected counts. In the first, "interfacestart" is sent as soon as
    // the new central is up; in the second, the test waits until the engine has registered by its
    // own try.
    for (const bool afterTheEnginesTry : {false, true}) {
        SCOPED_TRACE(afterTheEnginesTry ? "interfacestart after the engine's try" : "interfacestart at once");
        central->kill();
        // The next look (every 5 s) finds it away; from then on it is tried every 2 s.
        std::this_thread::sleep_for(std::chrono::seconds(7));
        // A name of its own gives each process separate port and output files in the shared
        // folder.
        const std::string name = afterTheEnginesTry ? "central3" : "central2";
        // A new process starts with an empty list of calls, so the counts below begin at 0 in each
        // round and don't include the registrations of its predecessor.
        central = std::make_unique<Central>(
            folder.path(), name,
            std::vector<std::string>{"--port", std::to_string(centralPort), "--engine", EngineUrl()});
        ASSERT_EQ(central->port(), centralPort);
        if (afterTheEnginesTry) {
            ASSERT_TRUE(WaitUntil([&] { return central->Count("init", "CCU1_71") == 1; }));
        }
        EXPECT_EQ(central->Send("xml", "interfacestart", Params({"CCU1"})), Params({1}));
        EXPECT_TRUE(WaitUntil([&] { return central->Count("setcentstate") == 1; })) << engine.output();
        EXPECT_TRUE(WaitUntil([&] { return central->Count("init", "CCU1_71") == 1; })) << engine.output();
        // Longer than the engine's tries while it is away.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // Counted again after the pause: three seconds cover at least one more of the two-second
        // tries, so a second registration would have shown up by now.
        EXPECT_EQ(central->Count("init", "CCU1_71"), 1) << engine.output();
        EXPECT_EQ(central->Count("init", "CCU1_80"), 1) << engine.output();
    }
}

// The central takes 3 seconds to answer "init", while the engine waits 1.5 seconds for a reply, so
// the registration runs into the timeout although the call arrives.
TEST_F(CentralCallbacksScenario, InitAnsweredAfterTheTimeoutIsLoggedAndTheEngineGoesOn) {
    Central central(folder.path(), "central", {"--init-delay", "3", "--engine", EngineUrl()});
    Start(central.port(), false, 1500);
    // The three go out side by side: whichever came first waits.
    EXPECT_TRUE(WaitForLog("Registration failed: \"init\" not answered by interface CCU1 on port "))
        << SysLog() << engine.output();
    EXPECT_EQ(central.Send("bin", "event", Params({"BidCos-RF_71", "ABC0012346:1", "COUNT", 3})),
              XmlRpcValue(""));
    EXPECT_TRUE(WaitForValue("COUNTER", "3"));
    // Waits until the last id has been registered, so that "interfacestart" begins a new round and
    // doesn't meet the first one.
    ASSERT_TRUE(WaitUntil([&] { return central.Count("init", "CCU1_80") == 1; }));
    EXPECT_EQ(central.Send("xml", "interfacestart", Params({"CCU1"})), Params({1}));
    EXPECT_TRUE(WaitUntil([&] { return central.Count("setcentstate") == 1; })) << engine.output();
}

// Nothing comes back from this central, so the test must not use Send or Calls; it sends the
// events to the engine itself and watches the values, the client and the log.
TEST_F(CentralCallbacksScenario, CentralThatNeverAnswersStallsNeitherEventsNorThePushes) {
    Central central(folder.path(), "central", {"--stall"});
    Client client(folder.path());
    // A short reply time of 600 ms keeps the failures quick, and the read at the start is turned
    // off so that only the registrations wait for the central.
    Start(central.port(), false, 600, false);
    EXPECT_EQ(engine.call("event", Params({"BidCos-RF_71", "ABC0012346:1", "COUNT", 4})), XmlRpcValue(""));
    EXPECT_TRUE(WaitForValue("COUNTER", "4"));
    SignOn(client);
    // The second event comes after the sign-on, so its push shows that the client is served while
    // the central stays silent.
    EXPECT_EQ(engine.call("event", Params({"BidCos-RF_71", "ABC0012345:1", "STATE", true}), nullptr, true),
              XmlRpcValue(""));
    EXPECT_TRUE(client.WaitForPush(kLamp, "D1")) << client.log();
    EXPECT_TRUE(WaitForLog("Registration failed: \"init\" not answered by interface CCU1 on port 2010"))
        << SysLog();
}

} // namespace
