// "setmacro" against the real engine with the real add-on compiler beside it: new macros
// reach a running project, and a replaced object keeps its device at the central.
#include "common/xmlrpc/XmlRpcParams.h"
#include "compiler/tests/MacroTestSupport.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/SimulatedCentral.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace MacroTest;
using EngineTest::EngineProcess;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

namespace fs = std::filesystem;

// These follow the order of the specs given to BuildProject in SetUp, because an object's index is
// its place in that list. An object inserted ahead of them shifts the numbers that the test sends
// to startmacroidx.
enum : int { kLamp = 0, kMessage = 1, kHall = 2 };

// Each test gets its own folder, simulated central and engine process. SetUp gives LAMPE a device
// and a compiled program, and leaves FLUR without a program, so that setmacro meets both cases.
class AddOnMergeRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(EngineTest::ProgramPath("Dravix")) || !fs::exists(EngineTest::ProgramPath("Pravel")))
            GTEST_SKIP() << "Dravix or Pravel is not built";
        // The central has to be up first, since its port goes into the environment that the engine
        // is started with.
        ASSERT_TRUE(central_.start());
        const int port = EngineTest::FreePort();
        // With two variables per object, LAMPE owns v0 and v1, MELDUNG v2 and v3, FLUR v4 and v5.
        // Constants of compiled programs therefore begin at v6.
        enginefile::Project p = BuildProject({{"LAMPE", 'N', ValueType::Int, "0", -1, 0, 0, {}, {}, 2},
                                              {"MELDUNG", 'S', ValueType::Text, ""},
                                              {"FLUR", 'M', ValueType::Int, "0"}},
                                             {});
        enginefile::Device device;
        device.address = "KEQ0000001:1";
        device.datapoint = "STATE";
        device.interfaceKind = 6000;
        device.bt = 2001;
        device.interfaceIndex = -1;
        p.objects[kLamp].devices = {device};
        p.config.centralAddress = "127.0.0.1";
        p.config.ownAddress = "127.0.0.1";
        p.config.ownRpcPort = port;
        p.config.historyFolder = "hist/";
        fs::create_directory(folder_.path() / "hist");

        // The symbols are read from the finished variable list, and the same table later supplies
        // the constants the compiled code refers to. A variable added to the project between these
        // steps would shift the constants away from the indexes in the code.
        compiler::SymbolTable symbols = compiler::symbolsFromProject(p);
        compiler::MacroResult old =
            compiler::compileMacro(symbols, *symbols.object("LAMPE"), {"-Meldung setzen auf \"alt\""});
        ASSERT_TRUE(old.ok());
        p.objects[kLamp].code = old.code;
        compiler::appendConstants(p, symbols.constants());
        engineFile_ = folder_.path() / "Haus.QVP";
        enginefile::WriteOptions options;
        options.scrambleKey = 41;
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile_.string(), p, options, &error)) << error;
        // All three peer numbers lead to the one simulated central, so a call to any of them is
        // recorded there.
        const std::string c = std::to_string(central_.port());
        engine_.noHardware = false;
        engine_.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c};
        ASSERT_TRUE(engine_.start(folder_.path(), engineFile_, port)) << engine_.output();
        // Programs started before the execution thread has written this file could be lost.
        // Reaching the 20 seconds does not fail the test here; the expectations in the test have
        // to show it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(folder_.path() / "UlmoInfo.txt") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // Gives the whole answer, such as MELDUNG="alt" with the quotes. An answer that is not a
    // filled array becomes a text no caller waits for, so polling simply goes on.
    std::string Message() {
        XmlRpcValue r = engine_.call("getvarbyname", Params({1, "MELDUNG"}));
        return r.type() == XmlRpc::XmlRpcValueType::Array && r.size() > 0 ? r[0].asString() : "<no answer>";
    }

    // Repeats the action until the message reads as wanted (the merge follows the
    // compiler, which runs in the background).
    template <typename Action> bool RepeatUntilMessage(Action action, const std::string& want) {
        // The action runs before every look at the message, because a run that comes before the
        // merge still executes the old program. At 100 ms a round, this gives at most about 90
        // tries.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(9);
        while (std::chrono::steady_clock::now() < deadline) {
            action();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (Message() == "MELDUNG=\"" + want + "\"") return true;
        }
        return false;
    }

    // Counts from the start of the central, so a caller must compare with an earlier count. The
    // size check comes before the first parameter is read.
    size_t SetValueCalls() {
        size_t n = 0;
        for (SimulatedCentral::Call& call : central_.calls())
            if (call.method == "setValue" && call.params.size() > 0 &&
                call.params[0] == XmlRpcValue("KEQ0000001:1"))
                ++n;
        return n;
    }

    // Members are destroyed in reverse order, so the engine goes before the central it talks to
    // and the folder it runs in.
    EngineTest::TempFolder folder_;
    SimulatedCentral central_;
    EngineProcess engine_;
    fs::path engineFile_;
};

TEST_F(AddOnMergeRun, NewMacroRunsAndAReplacedObjectKeepsItsDevice) {
    // An object without a program gets one.
    EXPECT_EQ(engine_.call("setmacro", Params({"{Object:Flur,Action:neu,Settings:,Source:Meldung setzen auf "
                                               "\"eins\"}"})),
              Params({"OK"}));
    EXPECT_TRUE(RepeatUntilMessage([&] { engine_.call("startmacroidx", Params({kHall})); }, "eins"))
        << Message() << engine_.output();

    // An object with a program and a device: the new code follows the old program.
    int value = 0;
    // The value alternates 1, 0, 1 through the whole test, so each set differs from the one
    // before. The first set also differs from the start value 0.
    auto toggle = [&] {
        value = 1 - value;
        engine_.call("setvarbyname", Params({"LAMPE=" + std::to_string(value)}));
    };
    // Shows that the old program runs before it is replaced, and moves the message away from
    // "eins".
    EXPECT_TRUE(RepeatUntilMessage(toggle, "alt")) << Message();
    EXPECT_EQ(engine_.call("setmacro", Params({"Object:lampe,Action:neu,Source:Meldung setzen auf \"neu\""})),
              Params({"OK"}));
    // The old program still writes "alt" first and the added code then writes "neu", so the
    // message read after the pause is that of the added code.
    EXPECT_TRUE(RepeatUntilMessage(toggle, "neu")) << Message() << engine_.output();

    // A set of the replaced object still reaches its device at the central.
    const size_t before = SetValueCalls();
    toggle();
    bool sent = false;
    // Looks every 50 ms for up to 9 seconds, as the set travels through the engine to the central
    // on its own time.
    for (int waited = 0; waited < 9000 && !sent; waited += 50) {
        sent = SetValueCalls() > before;
        if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(sent) << engine_.output();

    // A second merge replaces what follows the marker.
    EXPECT_EQ(engine_.call("setmacro", Params({"Object:LAMPE,Action:neu,Source:Meldung setzen auf \"zwei\""})),
              Params({"OK"}));
    EXPECT_TRUE(RepeatUntilMessage(toggle, "zwei")) << Message() << engine_.output();
    EXPECT_EQ(engine_.stop(), EngineProcess::kQuitStatus) << engine_.output();
}

} // namespace
