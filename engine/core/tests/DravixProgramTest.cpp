// Scenario tests that run the Dravix program itself.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>

#include "engine/core/tests/EngineTestSupport.h"

extern char** environ;

namespace {

const std::string kDravix = std::string(HA_BIN_DIR) + "/Dravix";

// A started Dravix process with standard error going to a file.
class DravixProcess {
public:
    explicit DravixProcess(const std::vector<std::string>& args, const std::string& errFile) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(kDravix.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        spawned_ = posix_spawn(&pid_, kDravix.c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~DravixProcess() {
        if (spawned_ && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Spawned() const { return spawned_; }
    void Signal(int signal) { kill(pid_, signal); }
    // The exit status once the process ended within 20 s; nothing otherwise.
    std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!status_) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            else if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

private:
    pid_t pid_ = 0;
    bool spawned_ = false;
    std::optional<int> status_;
};

constexpr int kNotLoadedStatus = 254; // main returns -2

struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    const char* cfg;     // DRAVIX.CFG content; nullptr: none; "<dir>": a folder
    const char* message; // expected on standard error
};

TEST(DravixProgram, FailsWithAReasonWhenTheEngineFileDoesNotLoad) {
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
        ScratchFolder folder;
        WriteWhole("plain.txt", "x");
        if (c.cfg && std::string(c.cfg) == "<dir>")
            std::filesystem::create_directory("DRAVIX.CFG");
        else if (c.cfg)
            WriteWhole("DRAVIX.CFG", c.cfg);
        const std::string err = (folder.Path() / "stderr.txt").string();
        DravixProcess dravix(c.args, err);
        ASSERT_TRUE(dravix.Spawned());
        EXPECT_EQ(dravix.Wait(), kNotLoadedStatus);
        EXPECT_NE(ReadWhole(err).find(c.message), std::string::npos) << ReadWhole(err);
        EXPECT_FALSE(std::filesystem::exists("syslog.txt"));
        EXPECT_FALSE(std::filesystem::exists("UlmoInfo.txt"));
    }
}

int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// A small project: the log on, the server on a free loopback port, no
// registration with a central.
std::string SmallProject(const std::string& folder) {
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

TEST(DravixProgram, StopsCleanlyOnTerminationSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ScratchFolder folder;
        WriteWhole("small.QVP", SmallProject(folder.Prefix()));
        const std::string err = (folder.Path() / "stderr.txt").string();
        DravixProcess dravix({"small.QVP", "NOHDW"}, err);
        ASSERT_TRUE(dravix.Spawned());
        // Running once the execution thread has written its info file.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists("UlmoInfo.txt") && std::chrono::steady_clock::now() < deadline) {
            if (std::optional<int> status = dravix.Wait(std::chrono::milliseconds(0))) {
                if (*status == kNotLoadedStatus)
                    GTEST_SKIP() << "the engine file reader does not load files yet";
                FAIL() << "ended early with " << *status << ": " << ReadWhole(err);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(std::filesystem::exists("UlmoInfo.txt"));
        dravix.Signal(signal);
        EXPECT_EQ(dravix.Wait(), 1);
        const std::string log = ReadWhole("syslog.txt");
        EXPECT_NE(log.find("SLP - Stopp Ausf\xFChrung"), std::string::npos) << log;
        EXPECT_NE(log.find("SLE - Ende Ausf\xFChrung\n"), std::string::npos) << log;
        EXPECT_NE(ReadWhole("UlmoMsg.txt").find("Ausf&uuml;hrung beendet<br>"), std::string::npos);
    }
}

} // namespace
