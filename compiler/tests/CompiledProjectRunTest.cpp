// A project whose programs come from the macro compiler, run by the real engine without
// hardware and watched over XML-RPC.
#include "common/xmlrpc/XmlRpcParams.h"
#include "compiler/tests/MacroTestSupport.h"
#include "testsupport/EngineProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace MacroTest;
using EngineTest::EngineProcess;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

namespace fs = std::filesystem;

// SetUp compiles the programs, saves them in an engine file and starts a new engine for each test,
// so no test sees values left by another. The tests then act over XML-RPC and poll for the result.
class CompiledProjectRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(EngineTest::ProgramPath("Dravix"))) GTEST_SKIP() << "Dravix is not built";
        const int port = EngineTest::FreePort();
        // The order fixes the indexes: LICHT is 1 and TASTER 2 for the loop below, and ALLES_AN is
        // 5 for startmacroidx. New objects belong at the end, or these numbers must follow.
        enginefile::Project p =
            BuildProject({{"UHR", 'S', ValueType::Text, ""},
                          {"LICHT", 'U', ValueType::ListItem, "0", 0},
                          {"TASTER", 'U', ValueType::ListItem, "0", 1, 0, 0, {}, {}, 2},
                          {"TEMP", 'N', ValueType::Double, "20.0", -1, 0, 0, {}, {}, 2},
                          {"MELDUNG", 'S', ValueType::Text, ""},
                          {"ALLES_AN", 'M', ValueType::Int, "0"}},
                         {{"Licht", "1Z:aus;2Z:an;MAX=2"}, {"Taster", "1Z:aus;2Z:an;MAX=2"}});
        // The two list objects carry the state texts themselves as well as through their type row,
        // so the tests can set and read "an" and "aus".
        for (int i : {1, 2}) {
            p.objects[size_t(i)].listText = "L;1Z:aus;2Z:an";
            p.objects[size_t(i)].max = 2;
        }
        p.config.centralAddress = "127.0.0.1";
        p.config.ownAddress = "127.0.0.1";
        p.config.ownRpcPort = port;
        // No central is started for these tests, so there is nothing to register with.
        p.config.noCentralRegistration = true;
        p.config.historyFolder = "hist/";
        fs::create_directory(folder_.path() / "hist");

        compiler::SymbolTable symbols = compiler::symbolsFromProject(p);
        // TASTER's lines have a control byte after the dash, the others are typed text. The
        // literal before ENDEWENN is split because E is a hex digit and would otherwise be read as
        // part of the \x17 escape; the W of WENN needs no split.
        const std::vector<std::pair<std::string, std::vector<std::string>>> programs = {
            {"UHR", {"-Uhr:=UHRZEIT"}},
            {"TASTER",
             {"-\x17WENN TASTER EINGESCHALTET DANN", "-\x1CLicht umschalten",
              "-\x17"
              "ENDEWENN"}},
            {"TEMP",
             {"-wenn Temp groesser 21,5 dann", "-Meldung setzen auf \"zu warm\"", "-sonst",
              "-Meldung setzen auf \"ok\"", "-endewenn"}},
            {"ALLES_AN", {"-Licht einschalten", "-warte 2 Sekunden", "-Licht ausschalten"}},
        };
        // All programs share one symbol table, so their constants are numbered through. A symbol's
        // index is also the object's place in the project, which is how the code finds its owner.
        for (const auto& [name, lines] : programs) {
            const compiler::ObjectSymbol* o = symbols.object(name);
            compiler::MacroResult r = compiler::compileMacro(symbols, *o, lines);
            ASSERT_TRUE(r.ok()) << name;
            p.objects[size_t(o->index)].code = r.code;
        }
        // This waits until the last program is compiled, since each one may add constants. The
        // project's twelve variables are v0 to v11, so the constants follow from v12.
        compiler::appendConstants(p, symbols.constants());
        const fs::path file = folder_.path() / "Haus.QVP";
        enginefile::WriteOptions options;
        options.scrambleKey = 99;
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(file.string(), p, options, &error)) << error;
        ASSERT_TRUE(engine_.start(folder_.path(), file, port)) << engine_.output();
        // The execution thread writes its info file when it starts; programs queued before
        // that would be dropped with the queue's set-up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(folder_.path() / "UlmoInfo.txt") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // Polls the variables until they read as wanted (the engine applies requests in its cycle).
    bool WaitFor(const std::string& names, const std::string& want) {
        // Several names may be joined with semicolons and come back in one text, such as
        // TASTER=an;LICHT=an. The comparison covers that whole text, so all values must hold in
        // the same answer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            XmlRpcValue r = engine_.call("getvarbyname", Params({1, names}));
            // Kept after the wait so that a failed expectation can print what was read last.
            last_ =
                r.type() == XmlRpc::XmlRpcValueType::Array && r.size() > 0 ? r[0].asString() : "<no answer>";
            if (last_ == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The value is given as it is displayed, such as "an" or "22,0" with a decimal comma. The
    // reply 1 does not mean the value is in force yet, so callers follow with WaitFor.
    void Set(const std::string& object, const std::string& value) {
        EXPECT_EQ(engine_.call("setobjvalname", Params({5, object, value, ""})), Params({1}));
    }

    EngineTest::TempFolder folder_;
    EngineProcess engine_;
    std::string last_;
};

TEST_F(CompiledProjectRun, MacroSwitchesOnWaitsAndSwitchesOff) {
    ASSERT_TRUE(WaitFor("LICHT", "LICHT=aus")) << last_;
    EXPECT_EQ(engine_.call("startmacroidx", Params({5})), Params({1}));
    // The macro holds the light on for 2 seconds. Polling every 50 ms gives about 40 chances to
    // see it, which a much shorter wait in the macro would not.
    EXPECT_TRUE(WaitFor("LICHT", "LICHT=an")) << last_ << engine_.output();
    EXPECT_TRUE(WaitFor("LICHT", "LICHT=aus")) << last_ << engine_.output();
}

TEST_F(CompiledProjectRun, PressingTheButtonTogglesTheLight) {
    ASSERT_TRUE(WaitFor("LICHT", "LICHT=aus")) << last_;
    Set("TASTER", "an");
    EXPECT_TRUE(WaitFor("TASTER;LICHT", "TASTER=an;LICHT=an")) << last_ << engine_.output();
    // Releasing the button must leave the light alone, as the program toggles only when TASTER is
    // "an". Without the release, the next press would not be a change of value.
    Set("TASTER", "aus");
    EXPECT_TRUE(WaitFor("TASTER;LICHT", "TASTER=aus;LICHT=an")) << last_;
    Set("TASTER", "an");
    EXPECT_TRUE(WaitFor("TASTER;LICHT", "TASTER=an;LICHT=aus")) << last_ << engine_.output();
}

TEST_F(CompiledProjectRun, TemperatureSetsTheMessage) {
    // The limit in the program is 21,5. The value goes from the start value 20.0 to 22,0, which
    // takes the first branch, and then back to 20,0, which takes the "sonst" branch.
    Set("TEMP", "22,0");
    EXPECT_TRUE(WaitFor("MELDUNG", "MELDUNG=\"zu warm\"")) << last_ << engine_.output();
    Set("TEMP", "20,0");
    EXPECT_TRUE(WaitFor("MELDUNG", "MELDUNG=\"ok\"")) << last_ << engine_.output();
}

} // namespace
