// The program as a new user starts it: offscreen, with the engine's address as its
// argument; a second start ends at once and leaves the first running.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "testsupport/ChildProcess.h"

#include <chrono>

namespace lumara {

namespace ClientE2e {
namespace {

TEST_F(ClientE2eTest, TheProgramSignsOnAndASecondStartEndsAtOnce) {
    startEngine(false);
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPADRO"), QStringLiteral("127.0.0.1"));
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPPORTO"), ownPort);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string program = EngineTest::ProgramPath("Lumara");
    const std::string address = "127.0.0.1:" + std::to_string(port);
    ChildProcess first({program, address}, (folder.path() / "lumara-1.txt").string());
    ASSERT_TRUE(first.Spawned());
    ASSERT_TRUE(waitFor([&] { return sysLog().find("Signon Visu127.0.0.1 -> 1") != std::string::npos; }))
        << sysLog() << EngineTest::ReadFile(folder.path() / "lumara-1.txt");
    ChildProcess second({program, address}, (folder.path() / "lumara-2.txt").string());
    ASSERT_TRUE(second.Spawned());
    EXPECT_EQ(second.Wait(std::chrono::seconds(10)), std::optional<int>(0));
    EXPECT_FALSE(first.Wait(std::chrono::milliseconds(200)).has_value()); // still running
    // the second start signed on nowhere: one sign-on in the log
    const std::string log = sysLog();
    const std::size_t at = log.find("Signon Visu");
    EXPECT_EQ(log.find("Signon Visu", at + 1), std::string::npos) << log;
    first.Signal(SIGTERM);
    EXPECT_TRUE(first.Wait(std::chrono::seconds(10)).has_value());
}

} // namespace
} // namespace ClientE2e

} // namespace lumara
