// The shipped example home on the road: opened from its file, compiled by the real
// compiler, started here as our child with the central of its devices on loopback;
// the front door's report runs the door's macro, which switches the living-room light
// at the central, and the thermostat's temperature reaches the engine. Against the
// simulated central of the home's fixture, the engine reads the devices' values at
// start, so the rooms show them before any device reports.
#include "config/run/tests/ExampleHome.h"

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "config/model/ProjectFileReader.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/SimulatedCentral.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quintor {

namespace {

using namespace RunTest;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

XmlRpcValue EngineCall(int port, const std::string& method, const XmlRpcValue& params) {
    XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port) + "/RPC2");
    XmlRpcValue result;
    if (!client.execute(method, params, result)) result = XmlRpcValue("<no answer>");
    return result;
}

std::string EngineValue(int port, const std::string& name) {
    XmlRpcValue v = EngineCall(port, "getvarbyname", Params({1, name}));
    return v.type() == XmlRpc::XmlRpcValueType::Array && v.size() > 0 && v[0].type() == XmlRpc::XmlRpcValueType::String
               ? v[0].asString()
               : std::string("<no text>");
}

// The last "setValue" the central received for the address; empty when none.
std::string LastSet(const SimulatedCentral& central, const std::string& address) {
    std::string last;
    for (const SimulatedCentral::Call& call : central.calls()) {
        XmlRpcValue params = call.params;
        if (call.method == "setValue" && params.size() >= 3 && params[0].type() == XmlRpc::XmlRpcValueType::String &&
            params[0].asString() == address)
            last = params[1].asString() + '=' + (params[2].type() == XmlRpc::XmlRpcValueType::Boolean
                                                     ? std::string(params[2].getBool() ? "true" : "false")
                                                     : std::string("other"));
    }
    return last;
}

template <class Condition>
bool Within(std::chrono::seconds limit, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The shipped home compiled and started here as the wizard starts it, its central at
// centralPort on loopback.
class ExampleHomeRoad : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"ZephCompile", "Dravix", "libSkervil.so", "SimCentral"})
            if (!fs::exists(EngineTest::ProgramPath(program))) GTEST_SKIP() << program << " is not built";
    }
    void TearDown() override {
        if (controller) {
            RunToEnd(*controller, [&] { controller->WizardBtClick(); });
            EXPECT_TRUE(WaitEnded(controller->engine(), 10000));
            EXPECT_EQ(controller->engine().exitStatus(), EngineTest::EngineProcess::kQuitRequestStatus);
        }
        qunsetenv("DRAVIX_PEER_PORTS");
    }

    void startHome(int centralPort) {
        const std::string p = std::to_string(centralPort);
        qputenv("DRAVIX_PEER_PORTS", QByteArray::fromStdString("2000=" + p + ",2001=" + p + ",2010=" + p));
        fs::copy_file(fs::path(HA_SOURCE_DIR) / "examples/home/Haus.SPG", folder.path() / "Haus.SPG");
        StartModel(h.model);
        h.settings.DataDir = Q(folder.path());
        ASSERT_EQ(LoadProjectFile(h.model, h.settings, Q(folder.path() / "Haus.SPG")), LoadResult::Loaded)
            << h.prompts.all().toStdString();
        h.model.ProjectName = QStringLiteral("Haus"); // named as the open command names it
        // This machine's settings: the engine here, the central on loopback.
        EngineHere(h.model.EinstData, enginePort);
        h.model.EinstData.CentTypeName = QStringLiteral("PC");
        h.model.EinstData.HardwareDisabled = false;
        controller = h.controller();
        RunToEnd(*controller, [&] { controller->WizardBtClick(); });
        ASSERT_TRUE(controller->PCUlmoActive()) << h.prompts.all().toStdString();
        EXPECT_TRUE(h.prompts.shown.empty()) << h.prompts.all().toStdString();
        EXPECT_EQ(h.log.pgmMessages, QStringList{QStringLiteral("Ausführungscode erfolgreich erstellt")});
    }
    // Waits until the engine's value text of the object starts with the text.
    bool engineShows(const std::string& name, const std::string& text) {
        return Within(std::chrono::seconds(20),
                      [&] { return EngineValue(enginePort, name).rfind(text, 0) == 0; });
    }

    TempFolder folder;
    Harness h;
    const int enginePort = EngineTest::FreePort();
    std::unique_ptr<TRunController> controller;
};

TEST_F(ExampleHomeRoad, TheFrontDoorSwitchesTheLivingRoomLightAtTheCentral) {
    SimulatedCentral central;
    ASSERT_TRUE(central.start());
    ASSERT_NO_FATAL_FAILURE(startHome(central.port()));

    // The engine registers at the central, then hears the door.
    ASSERT_TRUE(central.waitForCall("init", std::chrono::seconds(20)));
    ASSERT_TRUE(engineShows("LICHT_WOHNZIMMER", "LICHT_WOHNZIMMER=aus"))
        << EngineValue(enginePort, "LICHT_WOHNZIMMER");
    ASSERT_TRUE(central.sendEvent("ZXH0000004:1", "STATE", XmlRpcValue(true)));
    EXPECT_TRUE(Within(std::chrono::seconds(20), [&] { return LastSet(central, "ZXH0000001:1") == "STATE=true"; }))
        << "no setValue for the light: " << LastSet(central, "ZXH0000001:1");
    EXPECT_TRUE(engineShows("LICHT_WOHNZIMMER", "LICHT_WOHNZIMMER=an"))
        << EngineValue(enginePort, "LICHT_WOHNZIMMER");
    // The bathroom's temperature as the thermostat reports it.
    ASSERT_TRUE(central.sendEvent("ZXH0000003:1", "ACTUAL_TEMPERATURE", XmlRpcValue(22.5)));
    EXPECT_TRUE(engineShows("TEMPERATUR_BAD", "TEMPERATUR_BAD=22"))
        << EngineValue(enginePort, "TEMPERATUR_BAD");
}

// The README's trial: the simulator program with the home's fixture. Before any
// device reports, the engine has asked the central for the thermostat's temperature,
// valve and set point, so the bathroom shows them at sign-on; the door reads
// "geschlossen" and, once it reports, "offen"; a set point goes to the thermostat.
TEST_F(ExampleHomeRoad, TheRoomsShowTheCentralsValuesFromTheStart) {
    const int port = EngineTest::FreePort();
    const std::string log = (folder.path() / "central.log").string();
    ChildProcess sim({EngineTest::ProgramPath("SimCentral"), "--xmlrpc", std::to_string(port), "--devices",
                      kExampleHomeFixture.string(), "--log", log},
                     (folder.path() / "central.out").string());
    ASSERT_TRUE(sim.Spawned());
    ASSERT_TRUE(Within(std::chrono::seconds(20), [&] { return LoopbackPortAnswers(port); }));
    ASSERT_NO_FATAL_FAILURE(startHome(port));

    EXPECT_TRUE(engineShows("TEMPERATUR_BAD", "TEMPERATUR_BAD=21"))
        << EngineValue(enginePort, "TEMPERATUR_BAD");
    EXPECT_TRUE(engineShows("VENTIL_BAD", "VENTIL_BAD=30")) << EngineValue(enginePort, "VENTIL_BAD");
    EXPECT_TRUE(engineShows("SOLLWERT_BAD", "SOLLWERT_BAD=20")) << EngineValue(enginePort, "SOLLWERT_BAD");
    EXPECT_EQ(EngineValue(enginePort, "HAUSTUER"), "HAUSTUER=geschlossen");
    EXPECT_EQ(EngineValue(enginePort, "LICHT_WOHNZIMMER"), "LICHT_WOHNZIMMER=aus");
    const std::string requests = ReadFile(log);
    for (const char* read :
         {"getValue [ZXH0000003:1,ACTUAL_TEMPERATURE]", "getValue [ZXH0000003:2,VALVE_STATE]",
          "getValue [ZXH0000003:3,SET_TEMPERATURE]"})
        EXPECT_NE(requests.find(read), std::string::npos) << read << " not in\n" << requests;

    // The door as the simulator reports it (the README's sim.event).
    ASSERT_TRUE(
        Within(std::chrono::seconds(20), [&] { return ReadFile(log).find(" init ") != std::string::npos; }));
    EXPECT_EQ(EngineCall(port, "sim.event", Params({"ZXH0000004:1", "STATE", true})), XmlRpcValue(true));
    EXPECT_TRUE(engineShows("HAUSTUER", "HAUSTUER=offen")) << EngineValue(enginePort, "HAUSTUER");
    // A set point goes to the thermostat's SET_TEMPERATURE.
    EXPECT_EQ(EngineCall(enginePort, "setvarbyname", Params({"SOLLWERT_BAD=21,5"})), Params({1}));
    EXPECT_TRUE(Within(std::chrono::seconds(20), [&] {
        return ReadFile(log).find("setValue [ZXH0000003:3,SET_TEMPERATURE,21.5") != std::string::npos;
    })) << ReadFile(log);
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.Wait(std::chrono::seconds(10)));
}

} // namespace

} // namespace quintor
