// The golden project compiled by ZephCompile and run by the real engine without hardware,
// asked over XML-RPC on a free loopback port.
#include "common/xmlrpc/XmlRpcParams.h"
#include "compiler/project/tests/CompilerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace ProjectCompilerTest;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

// Each test gets its own folder, a freshly compiled project and its own engine process. SetUp does
// the whole chain, so a test body starts with the engine already started.
class CompiledGoldenRun : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so a missing program skips the test instead of failing
        // it.
        for (const char* program : {"ZephCompile", "Dravix"})
            if (!fs::exists(EngineTest::ProgramPath(program))) GTEST_SKIP() << program << " is not built";
        const int port = EngineTest::FreePort();
        std::string work = Golden();
        const std::string hdwip = "HDWIP=127.0.0.1;127.0.0.1;4711";
        const size_t at = work.find(hdwip);
        ASSERT_NE(at, std::string::npos);
        // Puts the free port in place of 4711, so the engine file and the port given to start()
        // agree. The search text must match the golden file exactly, or the assertion above stops
        // the test.
        work.replace(at, hdwip.size(), "HDWIP=127.0.0.1;127.0.0.1;" + std::to_string(port));
        WriteFile(folder_.path() / kWorkName, work);
        fs::create_directory(folder_.path() / "hist");
        // The empty list replaces the default "--plain", so the engine gets the scrambled form of
        // its file.
        const Outcome out = RunProgram(folder_.path(), {});
        ASSERT_EQ(out.status, 0) << out.listing;
        ASSERT_TRUE(engine_.start(folder_.path(), folder_.path() / "Act_File.QVE", port)) << engine_.output();
    }

    // Polls until the variables read as wanted (the engine applies requests in its cycle).
    bool WaitFor(const std::string& names, const std::string& want) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            XmlRpcValue r = engine_.call("getvarbyname", Params({1, names}));
            // Anything but a filled array counts as not ready yet and is polled again. last_ keeps
            // the latest reading for the failure message.
            last_ = r.type() == XmlRpc::XmlRpcValueType::Array && r.size() > 0 ? r[0].asString() : "<no answer>";
            if (last_ == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Members are destroyed in reverse order, so engine_ goes before the folder it was started in.
    TempFolder folder_;
    EngineTest::EngineProcess engine_;
    std::string last_;
};

TEST_F(CompiledGoldenRun, StartValuesReadByNameAndAnObjectChangesAndRunsItsProgram) {
    // Also fixes the starting point: TASTER reads "aus" and DIMMER 50, so the later "an" and 75
    // can only come from the calls below.
    EXPECT_TRUE(WaitFor("HEIZUNG;TASTER;DIMMER", "HEIZUNG=an;TASTER=aus;DIMMER=50")) << last_ << engine_.output();
    EXPECT_TRUE(WaitFor("MELDUNG", "MELDUNG=\"alles ruhig\"")) << last_;
    EXPECT_EQ(engine_.call("setobjvalname", Params({5, "TASTER", "an", ""})), Params({1}));
    EXPECT_TRUE(WaitFor("TASTER", "TASTER=an")) << last_ << engine_.output();
    // The button's program runs on the change.
    EXPECT_TRUE(WaitFor("MELDUNG", "MELDUNG=\"Taster an\"")) << last_ << engine_.output();
    EXPECT_EQ(engine_.call("setobjvalname", Params({5, "DIMMER", "75", ""})), Params({1}));
    EXPECT_TRUE(WaitFor("DIMMER", "DIMMER=75")) << last_;
}

} // namespace
