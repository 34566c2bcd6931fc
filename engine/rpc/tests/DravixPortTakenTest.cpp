// The real engine on a port another program holds: it ends at once with the
// reason on standard error and in its system log and an exit value that says
// the port is taken, so whoever started it can say why. A port that only a
// connection just ended still holds is not another program's.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// An outgoing connection from the port that this side closed first: the
// port stays in TIME-WAIT for a minute, with nothing listening on it.
bool LeaveTimeWait(int port) {
    int serverPort = 0;
    const RpcTest::Socket server = RpcTest::Socket::listenOn(serverPort, 4);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    sockaddr_in remote = local;
    remote.sin_port = htons(static_cast<std::uint16_t>(serverPort));
    const bool connected = server.valid() && fd >= 0 &&
                           ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
                           ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0;
    const int accepted = connected ? ::accept(server.fd(), nullptr, nullptr) : -1;
    if (fd >= 0) ::close(fd); // this side first: its end waits
    if (accepted >= 0) ::close(accepted);
    return connected && accepted >= 0;
}

TEST(DravixPortTaken, APortInTimeWaitIsNotInUseByAnotherProgram) {
    const int port = EngineTest::FreePort();
    ASSERT_TRUE(LeaveTimeWait(port));
    EngineTest::TempFolder folder;
    const std::filesystem::path file = folder.path() / "waiting.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(file.string(), EngineTest::FixtureHome(port), {}, &error))
        << error;
    EngineTest::EngineProcess engine;
    if (engine.start(folder.path(), file, port)) GTEST_SKIP() << "the system let the engine bind the port";
    ASSERT_TRUE(engine.waitExit(10000)) << engine.output();
    EXPECT_EQ(engine.exitStatus(), EngineCannotListenResult);
    EXPECT_EQ(engine.output().find("in use by another program"), std::string::npos) << engine.output();
    EXPECT_NE(engine.output().find("held by a connection that just ended, nothing listens on it"),
              std::string::npos)
        << engine.output();
}

} // namespace
