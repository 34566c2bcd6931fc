// The quit of an engine whose central takes its calls and never answers:
// the value calls it holds are tried again at their pace while it runs, and
// the quit works through no pile of retries, however long it ran.

#include "testsupport/ServedEngineFixture.h"
#include "testsupport/SilentListener.h"
#include "testsupport/TestProject.h"

#include <csignal>
#include <thread>

namespace {

using EngineTest::Params;

enginefile::Project SilentCentralHome(int port) {
    testproject::Home h;
    h.project.config.centralAddress = "127.0.0.1";
    h.project.config.ownAddress = "127.0.0.1";
    h.project.config.ownRpcPort = port;
    h.project.config.noCentralRegistration = true; // value calls only
    h.Add("LAMPE", 'N', testproject::ValueType::Int, "0");
    h.project.variables[0].name = "LAMPE.LAMPE"; // as the compiler names it
    enginefile::Device d = testproject::Device("KEQ0000001:1", "STATE");
    d.interfaceIndex = -1; // the default central
    h.project.objects[0].devices.push_back(d);
    return h.project;
}

TEST(DravixQuit, RetriesOfHeldCallsDoNotPileUpForTheQuit) {
    SilentListener central;
    ASSERT_GT(central.port(), 0);
    const std::string c = std::to_string(central.port());
    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    const std::filesystem::path file = folder.path() / "silent.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(file.string(), SilentCentralHome(port), {}, &error)) << error;
    EngineTest::EngineProcess engine;
    engine.noHardware = false;
    // Each call waits 6 s for its answer, and the held one is due again
    // every 2 s: the retries come faster than they end.
    engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c,
                               "DRAVIX_PEER_REPLY_MS=6000"};
    ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
    ASSERT_EQ(engine.call("setvarbyname", Params({"LAMPE=1"})), Params({1}));

    // The call and two retries, each given up after its 6 s.
    int calls = 0;
    for (int waited = 0; waited < 90000 && calls < 3; waited += 20) {
        calls += central.takeConnections();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(calls, 3) << engine.output();

    const auto quit = std::chrono::steady_clock::now();
    engine.signal(SIGTERM);
    int afterQuit = 0;
    for (int waited = 0; waited < 60000 && !engine.exited(); waited += 5) {
        afterQuit += central.takeConnections();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(engine.exited()) << engine.output();
    afterQuit += central.takeConnections();
    std::printf("quit with a held call after %d calls: %lld ms, %d calls after the quit\n", calls,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - quit)
                                           .count()),
                afterQuit);
    EXPECT_EQ(engine.exitStatus(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    // At most the retry under way when the quit came.
    EXPECT_LE(afterQuit, 1) << engine.output();
}

} // namespace
