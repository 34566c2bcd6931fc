// The real engine's system log in the folder the engine file names (also
// without a closing '/'), followed while the engine runs: a deleted log is
// created anew, and while its folder is gone the lines go to standard error.

#include "testsupport/ServedEngineFixture.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

class DravixSysLogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(hist);
        enginefile::Project project = EngineTest::FixtureHome(port);
        project.config.historyFolder = hist.string(); // as typed: no closing '/'
        project.init.sysLog = true;
        const fs::path file = folder.path() / "haus.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(file.string(), project, {}, &error)) << error;
        ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
    }

    // A line the engine logs at once: a command it cannot read, numbered by the
    // text it carries in place of the code.
    void CauseLogLine(const std::string& text) {
        XmlRpc::XmlRpcValue params;
        params[0] = text;
        engine.call("comdravix", params);
    }
    static bool WaitUntil(const std::function<bool()>& done) {
        // Generous for a busy machine; only a failure waits it out.
        for (int waited = 0; waited < 20000; waited += 10) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    std::string Log() const { return EngineTest::ReadFile(hist / "syslog.txt"); }
    static std::size_t Count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    EngineTest::TempFolder folder;
    const fs::path hist = folder.path() / "hist";
    const int port = EngineTest::FreePort();
    EngineTest::EngineProcess engine;
    const std::string unreadable = "Error receiving command \n";
};

TEST_F(DravixSysLogFolder, TheLogFollowsItsFolderWhileTheEngineRuns) {
    ASSERT_TRUE(WaitUntil([&] { return Log().find("SLS - Start") != std::string::npos; })) << engine.output();
    EXPECT_FALSE(fs::exists(folder.path() / "histsyslog.txt"));
    EXPECT_FALSE(fs::exists(folder.path() / "histhistory.hst"));

    CauseLogLine("first");
    ASSERT_TRUE(WaitUntil([&] { return Count(Log(), unreadable) == 1; })) << Log();

    // The file deleted: the next line creates it anew.
    fs::remove(hist / "syslog.txt");
    CauseLogLine("second");
    ASSERT_TRUE(WaitUntil([&] { return Count(Log(), unreadable) == 1; })) << engine.output();

    // The folder deleted: the operator reads the line on standard error.
    fs::remove_all(hist);
    CauseLogLine("third");
    ASSERT_TRUE(WaitUntil([&] { return engine.output().find("Dravix: " + unreadable) != std::string::npos; }))
        << engine.output();
    EXPECT_NE(engine.output().find("Dravix: cannot write the system log " + (hist / "syslog.txt").string()),
              std::string::npos)
        << engine.output();
    EXPECT_FALSE(fs::exists(hist));

    // The folder back: the log in it again.
    fs::create_directory(hist);
    CauseLogLine("fourth");
    ASSERT_TRUE(WaitUntil([&] { return Count(Log(), unreadable) == 1; })) << engine.output();
    EXPECT_EQ(Count(engine.output(), "Dravix: " + unreadable), 1u) << engine.output();
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

// Lines on standard error are UTF-8 for the console; the log keeps Windows-1252.
TEST(DravixStandardError, LinesOfTheLogOnStandardErrorAreUtf8) {
    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    enginefile::Project project = EngineTest::FixtureHome(port);
    project.config.historyFolder = (folder.path() / "missing").string() + "/";
    project.init.sysLog = true;
    const fs::path file = folder.path() / "haus.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(file.string(), project, {}, &error)) << error;
    EngineTest::EngineProcess engine;
    ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
    const std::string start = "Dravix: SLS - Start Ausf\xC3\xBChrung";
    for (int waited = 0; waited < 20000 && engine.output().find(start) == std::string::npos; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(engine.output().find(start), std::string::npos) << engine.output();
    EXPECT_EQ(engine.output().find('\xFC'), std::string::npos) << engine.output();
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

} // namespace
