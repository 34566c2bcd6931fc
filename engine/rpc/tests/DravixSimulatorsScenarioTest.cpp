// The real engine against the device simulators as processes: a central, the Hue
// lamp process, an FHZ interface program and an EnOcean gateway. The engine drives
// each device (the simulator's log shows the call) and a device event comes back
// as the object's new value.

#include "testsupport/ServedEngineFixture.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestProject.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;
using EngineTest::Params;
using EngineTest::ReadFile;
using XmlRpc::XmlRpcValue;

// A simulator from the program folder with its request log; ended by SIGTERM.
class Simulator {
public:
    Simulator(const fs::path& folder, const std::string& program, std::vector<std::string> args, int port)
        : log_(folder / (program + ".log")) {
        args.insert(args.begin(), EngineTest::ProgramPath(program));
        args.push_back("--log");
        args.push_back(log_.string());
        child_ = std::make_unique<ChildProcess>(args, (folder / (program + ".out")).string());
        for (int waited = 0; waited < 10000 && !LoopbackPortAnswers(port); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Simulator() {
        child_->Signal(SIGTERM);
        child_->Wait(std::chrono::seconds(5));
    }
    std::string log() const { return ReadFile(log_); }
    // How often the log holds the text.
    int count(const std::string& text) const {
        const std::string all = log();
        int n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
            ++n;
        return n;
    }
    // Polls until the log holds the text, for up to 10 s.
    bool waitFor(const std::string& text) const {
        for (int waited = 0; waited < 10000; waited += 20) {
            if (log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    fs::path log_;
    std::unique_ptr<ChildProcess> child_;
};

XmlRpcValue SimCall(int port, const std::string& method, const XmlRpcValue& params) {
    XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port));
    client.setConnectTimeout(3000);
    client.setReplyTimeout(15000);
    XmlRpcValue result;
    client.execute(method, params, result);
    return result;
}

enginefile::Project SimulatedHome(int port) {
    using namespace enginefile;
    Project p;
    p.config.centralAddress = "127.0.0.1";
    p.config.ownAddress = "127.0.0.1";
    p.config.ownRpcPort = port;
    p.config.version = "1;Simhaus;15.12.2026;x;4.2-1";
    p.config.interfaces.push_back({"Hue", 500, "127.0.0.1", 80, 5000, ""});
    p.config.interfaces.push_back({"EnO", 100, "127.0.0.1", 14000, 14000, ""});
    auto add = [&p](std::string name, Device device) {
        const int index = static_cast<int>(p.objects.size());
        Variable v;
        v.name = name + "." + name;
        v.owner = index;
        v.objectValue = true;
        v.type = ValueType::Int;
        v.startValue = "0";
        p.variables.push_back(v);
        Object o;
        o.name = std::move(name);
        o.kind = 'N';
        o.valueVar = index;
        o.devices.push_back(std::move(device));
        p.objects.push_back(std::move(o));
    };
    auto device = [](std::string address, std::string datapoint, int kind, int bt, int iface,
                     std::optional<int> ip = std::nullopt) {
        Device d;
        d.address = std::move(address);
        d.datapoint = std::move(datapoint);
        d.interfaceKind = kind;
        d.bt = bt;
        d.interfaceIndex = iface;
        d.ip = ip;
        return d;
    };
    // the bus value 1 of an imported channel and the channel's own port 2001
    add("LAMP", device("KEQ0000001:1", "STATE", 6000, 1, -1, 2001));
    add("HUE", device("Hue:1", "STATE", 5000, 500, 0));
    // behind an FHZ2000 (II= 0) and an FHZ1xxxPC (II= 1): the FHZ2000 program's port and the FHZ1xxx program's
    add("FS20LAMP", device("FS20:33334444", "STATE", 2000, 12000, 0));
    add("FS20PC", device("FS20:55556666", "STATE", 2000, 12000, 1));
    add("ENO", device("0180AB12", "F6", 14000, 14000, 1));          // a switch telegram out
    add("ENOSENSOR", device("0180AB13", "STATE", 14000, 14000, 1)); // a report in
    return p;
}

// LICHT switches itself off whenever it is switched on (its program runs on
// every change of its value, as "wenn LICHT eingeschaltet dann / LICHT
// ausschalten / endewenn" compiles); its datapoint is read at the start.
enginefile::Project RefusingHome(int port) {
    testproject::Home h;
    h.project.config.centralAddress = "127.0.0.1";
    h.project.config.ownAddress = "127.0.0.1";
    h.project.config.ownRpcPort = port;
    h.Add("LICHT", 'N', testproject::ValueType::Int, "0",
          "    if v0 == 1 then off else done\n"
          "off:\n"
          "    set v0 = 0\n"
          "done:\n");
    h.project.variables[0].name = "LICHT.LICHT"; // as the compiler names it
    enginefile::Object& licht = h.project.objects[0];
    licht.exec = 2; // run on every change of its value
    licht.hc = 2;   // read from the central at the start
    enginefile::Device d = testproject::Device("KEQ0000001:1", "STATE");
    d.interfaceIndex = -1; // the default central
    licht.devices.push_back(d);
    return h.project;
}

class DravixSimulators : public ::testing::Test {
protected:
    void Start(std::optional<enginefile::Project> project = std::nullopt) {
        const std::string c = std::to_string(central), h = std::to_string(hueLocal), f = std::to_string(fhz),
                          e = std::to_string(enocean);
        engineFile = folder.path() / "sims.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), project ? *project : SimulatedHome(port),
                                               {}, &error))
            << error;
        engine.noHardware = false;
        engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c + ",15112=" +
                                   h + ",15114=" + h + ",12000=" + f + ",12001=" + std::to_string(fhzPc) + ",14000=" + e};
        ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();
        for (int waited = 0; waited < 10000 && Command(200) != Params({1}); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(Command(200), Params({1})) << engine.output();
    }
    void TearDown() override {
        if (engine.exitStatus() == -1 && !engine.exited()) {
            EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
        }
    }
    XmlRpcValue Command(int code) { return engine.call("comdravix", Params({code})); }
    bool Set(const std::string& assignment) {
        return engine.call("setvarbyname", Params({assignment})) == Params({1});
    }
    // The object's value as an integer text, once it has become the expected one (10 s).
    bool WaitForValue(const std::string& name, const std::string& expected) {
        for (int waited = 0; waited < 10000; waited += 20) {
            if (engine.call("getvarbyname", Params({1, name})) == Params({name + "=" + expected}))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << name << ": " << engine.call("getvarbyname", Params({1, name})).writeXml();
        return false;
    }

    // The line in the system log or on standard error, once it is there (10 s).
    bool WaitForLogLine(const std::string& line) {
        for (int waited = 0; waited < 10000; waited += 50) {
            if (engine.output().find(line) != std::string::npos ||
                ReadFile(folder.path() / "syslog.txt").find(line) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    EngineTest::TempFolder folder;
    int port = EngineTest::FreePort();
    int central = EngineTest::FreePort(), hueLocal = EngineTest::FreePort(), fhz = EngineTest::FreePort(),
        fhzPc = EngineTest::FreePort(), enocean = EngineTest::FreePort();
    fs::path engineFile;
    EngineTest::EngineProcess engine;
};

TEST_F(DravixSimulators, EachFamilyIsDrivenAndReportsBack) {
    const std::string engineAt = "127.0.0.1:" + std::to_string(port);
    Simulator centralSim(folder.path(), "SimCentral", {"--xmlrpc", std::to_string(central)}, central);
    Simulator hueSim(folder.path(), "SimHue", {"--local", std::to_string(hueLocal)}, hueLocal);
    Simulator fhzSim(folder.path(), "SimFhz", {"--port", std::to_string(fhz), "--engine", engineAt}, fhz);
    fs::create_directories(folder.path() / "pc"); // its log beside the first one's
    Simulator fhzPcSim(folder.path() / "pc", "SimFhz", {"--port", std::to_string(fhzPc), "--engine", engineAt},
                       fhzPc);
    Simulator enoSim(folder.path(), "SimEnocean", {"--port", std::to_string(enocean), "--engine", engineAt},
                     enocean);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(centralSim.waitFor(" init [xmlrpc://127.0.0.1:" + std::to_string(port) + ","))
        << centralSim.log();

    // the engine drives every device
    ASSERT_TRUE(Set("LAMP=1"));
    EXPECT_TRUE(centralSim.waitFor(std::to_string(central) + " setValue [KEQ0000001:1,STATE,true]"))
        << centralSim.log() << engine.output();
    ASSERT_TRUE(Set("HUE=1"));
    EXPECT_TRUE(hueSim.waitFor(std::to_string(hueLocal) + " setValue [500,127.0.0.1,Hue:1,STATE,1]"))
        << hueSim.log();
    ASSERT_TRUE(Set("FS20LAMP=1"));
    EXPECT_TRUE(fhzSim.waitFor(std::to_string(fhz) + " setValue [FS20:33334444,")) << fhzSim.log();
    ASSERT_TRUE(Set("FS20PC=1"));
    EXPECT_TRUE(fhzPcSim.waitFor(std::to_string(fhzPc) + " setValue [FS20:55556666,")) << fhzPcSim.log();
    EXPECT_EQ(fhzPcSim.count("FS20:33334444"), 0) << fhzPcSim.log();
    EXPECT_EQ(fhzSim.count("FS20:55556666"), 0) << fhzSim.log();
    ASSERT_TRUE(Set("ENO=1"));
    EXPECT_TRUE(enoSim.waitFor(std::to_string(enocean) + " setValue [0180AB12,F6,1]")) << enoSim.log();

    // and their events come back as the objects' values
    EXPECT_EQ(SimCall(central, "sim.event", Params({"KEQ0000001:1", "STATE", false})), XmlRpcValue(true));
    WaitForValue("LAMP", "0");
    EXPECT_EQ(SimCall(fhz, "sim.event", Params({"FS20", "FS20:33334444", 17})), XmlRpcValue(true));
    WaitForValue("FS20LAMP", "17");
    EXPECT_EQ(SimCall(enocean, "sim.telegram", Params({"STATE", "0180AB13", 1, 0})), XmlRpcValue(true));
    WaitForValue("ENOSENSOR", "1");
    // nothing went to a wrong port
    EXPECT_EQ(engine.output().find("127.0.0.1:1 "), std::string::npos) << engine.output();
}

// A value the device reports and a program refuses goes back to the device:
// the central holds LICHT on at the start and reports it on three times (a
// wall switch), and each time the program switches it off the central gets
// "setValue false". A script's set of on, refused the same way in its cycle,
// leaves the lamp as the device has it: nothing goes to the central, however
// often it comes.
TEST_F(DravixSimulators, ADeviceValueAProgramRefusesGoesBackToTheDevice) {
    const std::string fixture = std::string(HA_SOURCE_DIR) + "/testsupport/sims/fixtures/central-example.txt";
    Simulator centralSim(folder.path(), "SimCentral",
                         {"--xmlrpc", std::to_string(central), "--devices", fixture}, central);
    ASSERT_NO_FATAL_FAILURE(Start(RefusingHome(port)));
    ASSERT_TRUE(centralSim.waitFor(" init [xmlrpc://127.0.0.1:" + std::to_string(port) + ","))
        << centralSim.log();
    const std::string off = std::to_string(central) + " setValue [KEQ0000001:1,STATE,false]";
    const std::string on = std::to_string(central) + " setValue [KEQ0000001:1,STATE,true]";
    const auto offs = [&] { return centralSim.count(off); };
    const auto waitForOffs = [&](int n) {
        for (int waited = 0; waited < 10000 && offs() < n; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return offs() >= n;
    };
    ASSERT_TRUE(waitForOffs(1)) << "at the start\n" << centralSim.log() << engine.output();
    WaitForValue("LICHT", "0");

    for (int report = 1; report <= 3; ++report) {
        EXPECT_EQ(SimCall(central, "sim.event", Params({"KEQ0000001:1", "STATE", true})), XmlRpcValue(true));
        ASSERT_TRUE(waitForOffs(1 + report)) << "report " << report << "\n" << centralSim.log();
    }
    const int beforeSets = offs();
    constexpr int kRefusedSets = 100;
    for (int set = 1; set <= kRefusedSets; ++set)
        ASSERT_TRUE(Set("LICHT=1")) << "set " << set;
    WaitForValue("LICHT", "0");
    // One more report of on: its "setValue false" comes after whatever the sets sent.
    EXPECT_EQ(SimCall(central, "sim.event", Params({"KEQ0000001:1", "STATE", true})), XmlRpcValue(true));
    ASSERT_TRUE(waitForOffs(beforeSets + 1)) << centralSim.log();
    std::printf("%d refused sets of a lamp that is off: %d calls to the central\n", kRefusedSets,
                offs() - beforeSets - 1);
    EXPECT_EQ(offs(), beforeSets + 1) << centralSim.log();
    EXPECT_EQ(centralSim.count(on), 0) << centralSim.log();
}

// A device whose central is not there: the system log names the call, the
// target as called (DRAVIX_PEER_PORTS moved the channel's port) and the
// interface, and that nothing listened, instead of the library's bare error
// number on standard error.
TEST_F(DravixSimulators, AnUnansweredDeviceCallIsInTheSystemLog) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Set("LAMP=1"));
    const std::string expected = "Device call held (did not reach; sent when the peer answers): setValue "
                                 "KEQ0000001:1 STATE -> 127.0.0.1:" +
                                 std::to_string(central) + " (the central)";
    EXPECT_TRUE(WaitForLogLine(expected)) << engine.output() << ReadFile(folder.path() / "syslog.txt");
}

// A channel the project binds without a datapoint (an object made for a channel its
// device lacks): setting any object of the project sends no value call without a
// datapoint; the object keeps its value and the log names it.
TEST_F(DravixSimulators, NoValueCallWithoutADatapoint) {
    Simulator centralSim(folder.path(), "SimCentral", {"--xmlrpc", std::to_string(central)}, central);
    enginefile::Project home = SimulatedHome(port);
    for (const char* datapoint : {"", " "}) {
        enginefile::Device d;
        d.address = "KEQ0000003:2";
        d.datapoint = datapoint;
        d.interfaceKind = 6000;
        d.bt = 1;
        d.interfaceIndex = -1;
        d.ip = 2001;
        const int index = static_cast<int>(home.objects.size());
        const std::string name = *datapoint ? "SOLL_BLANK" : "SOLL";
        enginefile::Variable v = home.variables.front();
        v.name = name + "." + name;
        v.owner = index;
        home.variables.push_back(v);
        enginefile::Object o = home.objects.front();
        o.name = name;
        o.valueVar = index;
        o.devices = {d};
        home.objects.push_back(o);
    }
    ASSERT_NO_FATAL_FAILURE(Start(home));
    for (const enginefile::Object& o : home.objects) {
        if (o.name != "LAMP") {
            ASSERT_TRUE(Set(o.name + "=22")) << o.name;
        }
    }
    ASSERT_TRUE(WaitForValue("SOLL", "22"));
    ASSERT_TRUE(WaitForValue("SOLL_BLANK", "22"));
    // The lamp's call comes after the others' in the one queue of device calls.
    ASSERT_TRUE(Set("LAMP=1"));
    ASSERT_TRUE(centralSim.waitFor(std::to_string(central) + " setValue [KEQ0000001:1,STATE,true]"))
        << centralSim.log();
    EXPECT_EQ(centralSim.count("setValue [KEQ0000003:2"), 0) << centralSim.log();
    EXPECT_EQ(centralSim.count(", ,"), 0) << centralSim.log();
    EXPECT_EQ(centralSim.count(",,"), 0) << centralSim.log();
    const std::string expected = "Device call without datapoint not sent: SOLL KEQ0000003:2";
    EXPECT_TRUE(WaitForLogLine(expected)) << engine.output() << ReadFile(folder.path() / "syslog.txt");
}

} // namespace
