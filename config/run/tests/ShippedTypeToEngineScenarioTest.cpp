// A module of a shipped catalogue type from the central's device list to the running
// engine: imported with the catalogue of the bin folder, compiled by the real compiler,
// started as our child, and its switch channel set over XML-RPC: the engine sends the
// value to the central's radio port with the channel's address.
#include "config/run/tests/RunTestSupport.h"

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "config/model/ModuleCatalogue.h"
#include "config/modulelogic/ModuleImport.h"
#include "testsupport/SimulatedCentral.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quintor {

namespace {

using namespace RunTest;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

// Only the file's existence is checked, so a program that is there but doesn't start still fails
// the test instead of skipping it.
bool Built(const char* program) { return fs::exists(EngineTest::ProgramPath(program)); }

// Each call uses a client of its own. A failed call comes back as the string "<no answer>", so the
// caller's comparison with the expected value fails and prints that text.
XmlRpcValue Call(int port, const std::string& method, const XmlRpcValue& params) {
    XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port) + "/RPC2");
    XmlRpcValue result;
    if (!client.execute(method, params, result)) result = XmlRpcValue("<no answer>");
    return result;
}

// The central's list: one four-channel switch actuator of the shipped catalogue.
const char* const kList = "[ADDRESS:\"ZXA0000001\",CHILDREN:{\"ZXA0000001:0\",\"ZXA0000001:1\",\"ZXA0000001:2\","
                          "\"ZXA0000001:3\",\"ZXA0000001:4\"},TYPE:\"HM-ZX-SA4\"]"
                          "[ADDRESS:\"ZXA0000001:1\",DIRECTION:2,PARENT:\"ZXA0000001\",PARENT_TYPE:\"HM-ZX-SA4\"]"
                          "[ADDRESS:\"ZXA0000001:2\",DIRECTION:2,PARENT:\"ZXA0000001\",PARENT_TYPE:\"HM-ZX-SA4\"]"
                          "[ADDRESS:\"ZXA0000001:3\",DIRECTION:2,PARENT:\"ZXA0000001\",PARENT_TYPE:\"HM-ZX-SA4\"]"
                          "[ADDRESS:\"ZXA0000001:4\",DIRECTION:2,PARENT:\"ZXA0000001\",PARENT_TYPE:\"HM-ZX-SA4\"]";

TEST(ShippedTypeToEngine, TheImportedSwitchIsDrivenAtTheCentralsRadioPort) {
    // All three must be there, since the test goes from the compile through to a running engine.
    if (!Built("ZephCompile") || !Built("Dravix") || !Built("libSkervil.so"))
        GTEST_SKIP() << "ZephCompile, Dravix or libSkervil.so is not built";
    SimulatedCentral central;
    ASSERT_TRUE(central.start());
    const std::string p = std::to_string(central.port());
    // The one port of the simulated central stands in for 2000, 2001 and 2010. The variable has to
    // be set before the controller starts the engine, because a child process gets its environment
    // when it is started.
    qputenv("DRAVIX_PEER_PORTS", QByteArray::fromStdString("2000=" + p + ",2001=" + p + ",2010=" + p));
    TempFolder folder;
    Harness h;
    const int port = EngineTest::FreePort();
    BuildHome(h.model, Q(folder.path() / "Haus.SPG"), port);
    h.model.EinstData.HardwareDisabled = false;
    h.settings.DataDir = Q(folder.path());

    ReadModuleList(h.model, QStringLiteral(HA_BIN_DIR), QStringLiteral("MOD6000.QVX"));
    ImportPeer peer;
    // Only a query for 2001 gets the list; any other port gets the reply as constructed, with no
    // text set here.
    peer.deviceList = [](const QString&, int listPort, int) {
        ImportPeer::ListReply reply;
        if (listPort == 2001) reply.text = QString::fromLatin1(kList);
        return reply;
    };
    ModuleImport run(h.model, QStringLiteral(HA_BIN_DIR), peer, {});
    run.startRun();
    run.CreateModulsfromCent(-1, 2001, false);
    ASSERT_TRUE(h.prompts.shown.empty()) << h.prompts.all().toStdString();
    // The module is found under its address with an underscore in front.
    const TPSModul* module = h.model.ModulList.find(QStringLiteral("_ZXA0000001"));
    ASSERT_NE(module, nullptr);
    // The list names five children, 0 to 4, but has entries of their own only for 1 to 4, and four
    // devices result. So index 1 is channel 2, with the address ZXA0000001:2.
    ASSERT_EQ(module->DeviceList.size(), 4);
    const TDevice& channel = *module->DeviceList[1];
    EXPECT_EQ(channel.AdrS, QStringLiteral("ZXA0000001:2"));
    EXPECT_EQ(channel.BusTyp, 2001);
    const std::string object = channel.ObjP->ObjNam.toUpper().toStdString();

    std::unique_ptr<TRunController> controller = h.controller();
    RunToEnd(*controller, [&] { controller->WizardBtClick(); });
    ASSERT_TRUE(controller->PCUlmoActive()) << h.prompts.all().toStdString();
    EXPECT_TRUE(h.prompts.shown.empty()) << h.prompts.all().toStdString();

    // The engine sets the channel at the central.
    EXPECT_EQ(Call(port, "setobjvalname", Params({5, object, "an", ""})), Params({1}));
    // The answer to setobjvalname doesn't show that the central has been called yet, so its
    // recorded calls are searched every 50 ms for up to 20 seconds.
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!sent && std::chrono::steady_clock::now() < deadline) {
        for (const SimulatedCentral::Call& call : central.calls()) {
            XmlRpcValue params = call.params;
            // The count and the type are checked before the value is read as a string, so setValue
            // calls of another shape are passed over.
            if (call.method == "setValue" && params.size() > 0 &&
                params[0].type() == XmlRpc::XmlRpcValueType::String && params[0].asString() == "ZXA0000001:2")
                sent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(sent) << "no setValue for ZXA0000001:2 at the central";

    // The engine is ended while the simulated central and the project folder still exist, as both
    // are destroyed only when the test returns.
    controller->engine().kill();
    WaitEnded(controller->engine(), 5000);
    qunsetenv("DRAVIX_PEER_PORTS");
}

} // namespace

} // namespace quintor
