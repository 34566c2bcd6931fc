// Scenario: the Dravix program runs a project without hardware for a few
// seconds; its history shows the engine cycle at work: a program on every
// cycle (at most about 20 a second), a program once a second, and a
// time-table switch point at its time.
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
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "common/ByteCodeAssembler.h"
#include "common/EngineFileBuilder.h"
#include "engine/core/DateTime.h"
#include "engine/core/tests/EngineTestSupport.h"

extern char** environ;

namespace {

namespace ef = enginefile;

class Engine {
public:
    Engine(const std::vector<std::string>& args, const std::string& output) {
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
    ~Engine() {
        if (spawned_ && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Spawned() const { return spawned_; }
    void Signal(int signal) { kill(pid_, signal); }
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

enum Var { vFast, vTicks, vLamp, vEveryCycle, vEverySecond, vTableOn };
enum Obj { oFast, oTicks, oLamp, oEveryCycle, oEverySecond };

ef::Variable Variable(const std::string& name, int owner, ef::ValueType type, const std::string& start) {
    ef::Variable v;
    v.name = name;
    v.owner = owner;
    v.objectValue = owner >= 0;
    v.type = type;
    v.startValue = start;
    return v;
}

ef::Object Counted(const std::string& name, int var) {
    ef::Object o;
    o.name = name;
    o.kind = 'N';
    o.valueVar = var;
    o.history = true;
    return o;
}

ef::Object Counting(const std::string& name, int var, int timerBits, int counter) {
    ef::Object o;
    o.name = name;
    o.kind = 'M';
    o.valueVar = var;
    o.timerBits = timerBits;
    const std::string v = "v" + std::to_string(counter);
    o.code = bytecode::assemble("    set " + v + " = [" + v + " + 1]\n");
    return o;
}

ef::Project ScenarioProject(const std::string& folder, int switchTime) {
    ef::Project p;
    p.versionLine = ef::versionLineFor(false, "scenario");
    p.config.ownAddress = "127.0.0.1";
    p.config.centralAddress = "127.0.0.1";
    p.config.ownRpcPort = FreeLoopbackPort();
    p.config.noCentralRegistration = true;
    p.config.historyFolder = folder;
    p.init.historyLevel = 1;
    p.variables = {
        Variable("FAST", oFast, ef::ValueType::Int, "0"),
        Variable("TICKS", oTicks, ef::ValueType::Int, "0"),
        Variable("LAMP", oLamp, ef::ValueType::ListItem, "0"),
        Variable("EVERY_CYCLE", oEveryCycle, ef::ValueType::Bool, ""),
        Variable("EVERY_SECOND", oEverySecond, ef::ValueType::Bool, ""),
        Variable("TT_ON", -1, ef::ValueType::Int, "1"),
    };
    ef::Object lamp;
    lamp.name = "LAMP";
    lamp.kind = 'S';
    lamp.valueVar = vLamp;
    lamp.listText = "1Z:aus;2Z:an;";
    lamp.max = 2;
    lamp.history = true;
    lamp.tv = vTableOn;
    lamp.timeTable = {{"1", ef::kEveryDay, switchTime, 0}};
    ef::Device device;
    device.address = "LEQ0000001:1";
    device.datapoint = "STATE";
    device.interfaceKind = 6000;
    device.bt = 2001;
    lamp.devices = {device};
    p.objects = {Counted("FAST", vFast), Counted("TICKS", vTicks), lamp,
                 Counting("EVERY_CYCLE", vEveryCycle, 0x1, vFast),
                 Counting("EVERY_SECOND", vEverySecond, 0x10, vTicks)};
    return p;
}

struct HistoryLine {
    int second; // time of day
    std::string name;
    std::string text;
};

std::vector<HistoryLine> ReadHistory(const std::string& text) {
    std::vector<HistoryLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // dd.mm.yyyy/hh:mm:ss;name;text;...
        if (line.size() < 20 || line[10] != '/') continue;
        const int second = std::stoi(line.substr(11, 2)) * 3600 + std::stoi(line.substr(14, 2)) * 60 +
                           std::stoi(line.substr(17, 2));
        const std::size_t nameEnd = line.find(';', 20);
        const std::size_t textEnd = line.find(';', nameEnd + 1);
        lines.push_back(
            {second, line.substr(20, nameEnd - 20), line.substr(nameEnd + 1, textEnd - nameEnd - 1)});
    }
    return lines;
}

TEST(DravixCycleScenario, ProgramsAndSwitchPointsRunInPacedCycles) {
    const auto dravix = std::filesystem::path(HA_BIN_DIR) / "Dravix";
    if (!std::filesystem::exists(dravix)) GTEST_SKIP() << "Dravix is not built";
    const int now = NowTimeOfDay();
    if (now > 86400 - 30) GTEST_SKIP() << "too close to midnight";
    const int switchTime = (now + 3 + 4) / 5 * 5;

    ScratchFolder folder;
    const std::string path = (folder.Path() / "scenario.QVP").string();
    std::string error;
    ASSERT_TRUE(ef::saveEngineFile(path, ScenarioProject(folder.Prefix(), switchTime), {}, &error)) << error;
    const std::string output = (folder.Path() / "output.txt").string();
    Engine engine({dravix.string(), path, "NOHDW"}, output);
    ASSERT_TRUE(engine.Spawned());
    while (NowTimeOfDay() < switchTime + 2)
        ASSERT_FALSE(engine.Wait(std::chrono::milliseconds(50))) << ReadWhole(output);
    engine.Signal(SIGTERM);
    ASSERT_EQ(engine.Wait(std::chrono::seconds(20)), 1) << ReadWhole(output);

    std::map<int, int> fastPerSecond;
    std::vector<int> tickSeconds;
    std::vector<int> lampSeconds;
    for (const HistoryLine& line : ReadHistory(ReadWhole(folder.Path() / "history.hst"))) {
        if (line.name == "FAST") ++fastPerSecond[line.second];
        if (line.name == "TICKS") tickSeconds.push_back(line.second);
        if (line.name == "LAMP" && line.text == "an") lampSeconds.push_back(line.second);
    }
    EXPECT_EQ(lampSeconds, std::vector<int>{switchTime}) << "the switch point fires once, at its time";

    ASSERT_GE(tickSeconds.size(), 3u);
    for (std::size_t i = 1; i < tickSeconds.size(); ++i)
        EXPECT_EQ(tickSeconds[i] - tickSeconds[i - 1], 1) << "one run a second";

    ASSERT_GE(fastPerSecond.size(), 4u);
    fastPerSecond.erase(fastPerSecond.begin()); // the first and last seconds are partial
    fastPerSecond.erase(std::prev(fastPerSecond.end()));
    for (const auto& [second, cycles] : fastPerSecond) {
        EXPECT_LE(cycles, 21) << second << ": a cycle lasts at least 50 ms";
        EXPECT_GE(cycles, 5) << second;
    }
}

} // namespace
