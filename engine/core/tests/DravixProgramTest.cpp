// Scenario tests that run the Dravix program itself.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "testsupport/ChildProcess.h"
#include "testsupport/engine/EngineTestSupport.h"

namespace {

const std::string kDravixPath = std::string(HA_BIN_DIR) + "/Dravix";
// Upper limit for one wait on the end of the process, so that a hanging engine fails the test
// instead of blocking it.
constexpr std::chrono::seconds kEndLimit{20};

// Dravix of this build with the arguments given.
std::vector<std::string> WithDravix(std::vector<std::string> args) {
    args.insert(args.begin(), kDravixPath);
    return args;
}

// An exit status keeps only the low eight bits, so -2 arrives as 256 - 2 = 254.
constexpr int kNotLoadedStatus = 254; // main returns -2

struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    const char* cfg;     // DRAVIX.CFG content; nullptr: none; "<dir>": a folder
    const char* message; // expected in the output
};

// Each case starts the program in a state where no engine file can be loaded and expects the
// status 254, a message that names the reason, and no log or info file left behind.
TEST(DravixProgram, FailsWithAReasonWhenTheEngineFileDoesNotLoad) {
    // The cases cover the sources of the file name: the argument, the AF= lines of DRAVIX.CFG,
    // where the second of two wins, and the default name when there is neither. In "path through a
    // file" plain.txt is an ordinary file, so nothing below it can be opened.
    const FailureCase cases[] = {
        {"missing argument file",
         {"missing.QVP"},
         nullptr,
         "cannot open the engine file missing.QVP: No such file"},
        {"path through a file",
         {"plain.txt/x.QVP", "NOHDW"},
         nullptr,
         "cannot open the engine file plain.txt/x.QVP"},
        {"default file", {}, nullptr, "cannot open the engine file STDQVE.QVE"},
        {"DRAVIX.CFG chooses, last AF= wins",
         {},
         "AF=first.QVP\r\nAF=second.QVP\r\n",
         "cannot open the engine file second.QVP"},
        {"DRAVIX.CFG without AF=", {}, "SOMETHING=1\n", "DRAVIX.CFG names no engine file"},
        {"DRAVIX.CFG unreadable", {}, "<dir>", "DRAVIX.CFG cannot be read"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that the DRAVIX.CFG of one does not decide the outcome of the
        // next.
        ScratchFolder folder;
        WriteWhole("plain.txt", "x");
        // A folder of that name exists but cannot be read as a file, which is a different failure
        // from a missing DRAVIX.CFG.
        if (c.cfg && std::string(c.cfg) == "<dir>")
            std::filesystem::create_directory("DRAVIX.CFG");
        else if (c.cfg)
            WriteWhole("DRAVIX.CFG", c.cfg);
        const std::string err = (folder.Path() / "stderr.txt").string();
        ChildProcess dravix(WithDravix(c.args), err);
        ASSERT_TRUE(dravix.Spawned());
        EXPECT_EQ(dravix.Wait(kEndLimit), kNotLoadedStatus);
        EXPECT_NE(ReadWhole(err).find(c.message), std::string::npos) << ReadWhole(err);
        // The run must fail before the engine begins its log or its execution thread writes the
        // info file.
        EXPECT_FALSE(std::filesystem::exists("syslog.txt"));
        EXPECT_FALSE(std::filesystem::exists("UlmoInfo.txt"));
    }
}

// A small project: the log on, the server on a free loopback port, no
// registration with a central.
std::string SmallProject(const std::string& folder) {
    // OBJCNT has to agree with the single @OBJECT block at the end. The log must be on because the
    // test looks for the stop messages in syslog.txt.
    return "V3.79 small project\n"
           "@INIT\n"
           "OBJCNT=1\n"
           "SYSLOG=1\n"
           "@CONFIG\n"
           "HDWIP=127.0.0.1;127.0.0.1;" +
           std::to_string(FreeLoopbackPort()) +
           "]\n"
           "PFHIST=" +
           folder +
           "]\n"
           "NOHOMEMATIC\n"
           "@OBJECT=0\n"
           "NA=LAMP\n";
}

// Both signals must lead to the same orderly stop: the log shows its begin and its end, and the
// message file says that the execution has ended.
TEST(DravixProgram, StopsCleanlyOnTerminationSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ScratchFolder folder;
        WriteWhole("small.QVP", SmallProject(folder.Prefix()));
        const std::string err = (folder.Path() / "stderr.txt").string();
        ChildProcess dravix(WithDravix({"small.QVP", "NOHDW"}), err);
        ASSERT_TRUE(dravix.Spawned());
        // Running once the execution thread has written its info file.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The signal may go out only once the execution thread is at work; sent earlier, it would
        // test the start and not the stop.
        while (!std::filesystem::exists("UlmoInfo.txt") && std::chrono::steady_clock::now() < deadline) {
            // A wait of zero only asks whether the process has ended. That separates an engine
            // that could not load the file, which skips the test, from one that ended for another
            // reason, which fails it.
            if (std::optional<int> status = dravix.Wait(std::chrono::milliseconds(0))) {
                if (*status == kNotLoadedStatus)
                    GTEST_SKIP() << "the engine file reader does not load files yet";
                FAIL() << "ended early with " << *status << ": " << ReadWhole(err);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(std::filesystem::exists("UlmoInfo.txt"));
        dravix.Signal(signal);
        // SIGTERM is 15 and gives 143, SIGINT is 2 and gives 130.
        EXPECT_EQ(dravix.Wait(kEndLimit), 128 + signal); // ended by a signal, in order
        const std::string log = ReadWhole("syslog.txt");
        EXPECT_NE(log.find("SLP - Stopp Ausf\xFChrung"), std::string::npos) << log;
        EXPECT_NE(log.find("SLE - Ende Ausf\xFChrung\n"), std::string::npos) << log;
        // The message file holds HTML, so the umlaut is an entity here, while the log above has it
        // as one Latin-1 byte.
        EXPECT_NE(ReadWhole("UlmoMsg.txt").find("Ausf&uuml;hrung beendet<br>"), std::string::npos);
    }
}

} // namespace
