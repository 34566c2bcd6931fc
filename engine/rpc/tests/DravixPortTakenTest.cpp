// The real engine on a port another program holds: it ends at once with the
// reason on standard error and in its system log and an exit value that says
// the port is taken, so whoever started it can say why.

#include "engine/core/start/EngineMain.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/ServedEngineFixture.h"

namespace {

TEST(DravixPortTaken, AnEngineOnAHeldPortEndsAtOnceSayingWhy) {
    int port = 0;
    const RpcTest::Socket held = RpcTest::Socket::listenOn(port, 4);
    ASSERT_TRUE(held.valid());
    EngineTest::TempFolder folder;
    enginefile::Project project = EngineTest::FixtureHome(port);
    project.init.sysLog = true;
    const std::filesystem::path file = folder.path() / "held.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(file.string(), project, {}, &error)) << error;

    std::filesystem::create_directories(folder.path() / "hist");
    EngineTest::EngineProcess engine;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine.start(folder.path(), file, port)); // the holder accepts the start's probe
    // Generous on a busy machine: the engine gives up after its first 250 ms.
    ASSERT_TRUE(engine.waitExit(10000)) << engine.output();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::printf("engine on a held port ended after %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_EQ(engine.exitStatus(), EnginePortTakenResult);
    const std::string why =
        "cannot listen on port " + std::to_string(port) + " (in use by another program): the engine ends";
    EXPECT_NE(engine.output().find("Dravix: " + why), std::string::npos) << engine.output();
    const std::string log = EngineTest::ReadFile(folder.path() / "hist" / "syslog.txt");
    EXPECT_NE(log.find("Error - the RPC server " + why), std::string::npos) << log;
    // The engine started nothing: no execution began.
    EXPECT_EQ(log.find("SLS"), std::string::npos) << log;
}

} // namespace
