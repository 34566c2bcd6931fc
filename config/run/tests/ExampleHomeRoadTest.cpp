// The shipped example home on the road: opened from its file, compiled by the real
// compiler, started here as our child with the central of its devices on loopback;
// the front door's report runs the door's macro, which switches the living-room light
// at the central, and the thermostat's temperature reaches the engine.
#include "config/run/tests/ExampleHome.h"

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "config/model/ProjectFileReader.h"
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

TEST(ExampleHomeRoad, TheFrontDoorSwitchesTheLivingRoomLightAtTheCentral) {
    for (const char* program : {"ZephCompile", "Dravix", "libSkervil.so"})
        if (!fs::exists(EngineTest::ProgramPath(program))) GTEST_SKIP() << program << " is not built";
    SimulatedCentral central;
    ASSERT_TRUE(central.start());
    const std::string p = std::to_string(central.port());
    qputenv("DRAVIX_PEER_PORTS", QByteArray::fromStdString("2000=" + p + ",2001=" + p + ",2010=" + p));

    TempFolder folder;
    fs::copy_file(fs::path(HA_SOURCE_DIR) / "examples/home/Haus.SPG", folder.path() / "Haus.SPG");
    Harness h;
    StartModel(h.model);
    h.settings.DataDir = Q(folder.path());
    ASSERT_EQ(LoadProjectFile(h.model, h.settings, Q(folder.path() / "Haus.SPG")), LoadResult::Loaded)
        << h.prompts.all().toStdString();
    // This machine's settings: the engine here, the central on loopback.
    const int port = EngineTest::FreePort();
    EngineHere(h.model.EinstData, port);
    h.model.EinstData.CentTypeName = QStringLiteral("PC");
    h.model.EinstData.HardwareDisabled = false;

    std::unique_ptr<TRunController> controller = h.controller();
    RunToEnd(*controller, [&] { controller->WizardBtClick(); });
    ASSERT_TRUE(controller->PCUlmoActive()) << h.prompts.all().toStdString();
    EXPECT_TRUE(h.prompts.shown.empty()) << h.prompts.all().toStdString();
    EXPECT_EQ(h.log.pgmMessages, QStringList{QStringLiteral("Ausführungscode erfolgreich erstellt")});

    // The engine registers at the central, then hears the door.
    ASSERT_TRUE(central.waitForCall("init", std::chrono::seconds(20)));
    ASSERT_TRUE(Within(std::chrono::seconds(20), [&] { return EngineValue(port, "LICHT_WOHNZIMMER") == "LICHT_WOHNZIMMER=aus"; }))
        << EngineValue(port, "LICHT_WOHNZIMMER");
    ASSERT_TRUE(central.sendEvent("ZXH0000004:1", "STATE", XmlRpcValue(true)));
    EXPECT_TRUE(Within(std::chrono::seconds(20), [&] { return LastSet(central, "ZXH0000001:1") == "STATE=true"; }))
        << "no setValue for the light: " << LastSet(central, "ZXH0000001:1");
    EXPECT_TRUE(Within(std::chrono::seconds(20), [&] { return EngineValue(port, "LICHT_WOHNZIMMER") == "LICHT_WOHNZIMMER=an"; }))
        << EngineValue(port, "LICHT_WOHNZIMMER");
    // The bathroom's temperature as the thermostat reports it.
    ASSERT_TRUE(central.sendEvent("ZXH0000003:1", "ACTUAL_TEMPERATURE", XmlRpcValue(21.5)));
    EXPECT_TRUE(Within(std::chrono::seconds(20), [&] {
        return EngineValue(port, "TEMPERATUR_BAD").rfind("TEMPERATUR_BAD=21", 0) == 0;
    })) << EngineValue(port, "TEMPERATUR_BAD");

    RunToEnd(*controller, [&] { controller->WizardBtClick(); });
    EXPECT_TRUE(WaitEnded(controller->engine(), 10000));
    EXPECT_EQ(controller->engine().exitStatus(), EngineTest::EngineProcess::kQuitStatus);
    qunsetenv("DRAVIX_PEER_PORTS");
}

} // namespace

} // namespace quintor
