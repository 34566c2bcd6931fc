// The demo home: its committed engine file is what MakeDemo writes, it loads
// cleanly, and the engine runs it without hardware until it is told to stop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/SysLogMessages.h"
#include "engine/core/tests/EngineFileTestSupport.h"

extern char** environ;

namespace {

const std::filesystem::path kDemoFolder = std::filesystem::path(HA_SOURCE_DIR) / "examples" / "demo";
const std::filesystem::path kBinFolder = HA_BIN_DIR;

// A child process with its output in a file; killed if still running at the end.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::string& output) {
        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        spawned_ = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (spawned_ && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Spawned() const { return spawned_; }
    void Signal(int signal) { kill(pid_, signal); }
    // The exit status (1000 + signal when killed) once it ended within the time.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            else if (std::chrono::steady_clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    bool spawned_ = false;
    std::optional<int> status_;
};

int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

TEST(DemoHome, CommittedFileIsWhatMakeDemoWrites) {
    ScratchFolder folder;
    const std::string made = (folder.Path() / "demo.QVP").string();
    Child make({(kBinFolder / "MakeDemo").string(), made}, (folder.Path() / "out.txt").string());
    ASSERT_TRUE(make.Spawned()) << "MakeDemo is not built";
    ASSERT_EQ(make.Wait(std::chrono::seconds(20)), 0) << ReadWhole(folder.Path() / "out.txt");
    EXPECT_EQ(ReadWhole(made), ReadWhole(kDemoFolder / "demo.QVP"))
        << "regenerate it: build/bin/MakeDemo examples/demo/demo.QVP";
}

TEST(DemoHome, LoadsWithoutWarnings) {
    ScratchFolder folder;
    FreeEngineTables();
    PfHistText.clear();
    InitLogPaths();
    ASSERT_EQ(LoadEngineFile((kDemoFolder / "demo.QVP").string()), 1);
    EXPECT_TRUE(SysLogOn);
    EXPECT_EQ(ReadWhole(folder.Path() / "syslog.txt"), ""); // no loader message

    EXPECT_EQ(ObjCount(), 9);
    EXPECT_EQ(VarCount(), 15);
    EXPECT_EQ(DevCount(), 6);
    EXPECT_EQ(ModCount(), 2);
    for (const auto& obj : ObjTable) {
        ASSERT_TRUE(obj);
        EXPECT_FALSE(obj->Name.starts_with("Object ")) << obj->Index;
        ASSERT_TRUE(obj->ValueVar) << obj->Name;
        EXPECT_EQ(obj->ValueVar->Owner, obj.get());
        EXPECT_EQ(obj->ValueVar->Name, obj->Name);
    }
    for (const auto& var : VarTable)
        ASSERT_TRUE(var);
    const int night = FindObjectByName("NACHTMODUS");
    ASSERT_GE(night, 0);
    EXPECT_EQ(ObjTable[night]->ExecBits & 2, 2); // runs its program on a change
    EXPECT_EQ(ObjTable[night]->Code.back(), 0);
    EXPECT_EQ(ObjTable[night]->Code[ObjTable[night]->CodeLength - 1], 0xFF);
    const int init = FindObjectByName("INIT_DEMO");
    ASSERT_GE(init, 0);
    EXPECT_GT(ObjTable[init]->CodeLength, 0);
    EXPECT_EQ(ObjTable[FindObjectByName("THERMOSTAT_BAD")]->ModuleIndex, 1);
    EXPECT_DOUBLE_EQ(VarTable[5]->Value.Double(), 20.0);
    EXPECT_TRUE(NoCentralRegistration);
    EXPECT_EQ(OwnRpcPort, 2110);
    ReleaseLogPaths();
    SysLogOn = false;
    FreeEngineTables();
}

TEST(DemoHome, EngineRunsTheDemoWithoutHardwareUntilTerminated) {
    const auto dravix = kBinFolder / "Dravix";
    if (!std::filesystem::exists(dravix))
        GTEST_SKIP() << "Dravix is not built";
    ScratchFolder folder;
    std::filesystem::copy(kDemoFolder, folder.Path(), std::filesystem::copy_options::recursive);
    // The engine's own port: a free one, so runs side by side do not meet.
    std::string text = ReadWhole(folder.Path() / "demo.QVP");
    const std::string port = "127.0.0.1;127.0.0.1;2110]";
    ASSERT_NE(text.find(port), std::string::npos);
    text.replace(text.find(port), port.size(), "127.0.0.1;127.0.0.1;" + std::to_string(FreeLoopbackPort()) + "]");
    WriteWhole(folder.Path() / "demo.QVP", text);

    const std::string output = (folder.Path() / "output.txt").string();
    Child engine({dravix.string(), (folder.Path() / "demo.QVP").string(), "NOHDW"}, output);
    ASSERT_TRUE(engine.Spawned());
    // Running once the execution thread has written its info file; then some cycles.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(folder.Path() / "UlmoInfo.txt") && std::chrono::steady_clock::now() < deadline)
        ASSERT_FALSE(engine.Wait(std::chrono::milliseconds(10))) << ReadWhole(output);
    ASSERT_TRUE(std::filesystem::exists(folder.Path() / "UlmoInfo.txt")) << ReadWhole(output);
    ASSERT_FALSE(engine.Wait(std::chrono::milliseconds(1500))) << ReadWhole(output);

    engine.Signal(SIGTERM);
    EXPECT_EQ(engine.Wait(std::chrono::seconds(20)), 1) << ReadWhole(output); // an orderly quit
    EXPECT_NE(ReadWhole(folder.Path() / "UlmoInfo.txt").find("Projekt: Demohaus"), std::string::npos);
    const std::string log = ReadWhole(folder.Path() / "syslog.txt");
    EXPECT_NE(log.find(LogMsg::StopExecution), std::string::npos) << log;
    EXPECT_NE(log.find(LogMsg::EndExecution), std::string::npos) << log;
}

} // namespace
