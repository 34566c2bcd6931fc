// Scenario: the Dravix program runs a project without hardware for a few
// seconds; its history shows the engine cycle at work: a program on every
// cycle (at most about 20 a second), a program once a second, and a
// time-table switch point at its time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "common/ByteCodeAssembler.h"
#include "common/EngineFileBuilder.h"
#include "testsupport/TestProject.h"
#include "engine/core/DateTime.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/engine/EngineTestSupport.h"

namespace {

namespace ef = enginefile;
using testproject::Variable;

using Engine = ChildProcess;

// The enumerators are positions in p.variables and p.objects below, so both lists must keep this
// order. TT_ON belongs to no object, which is why Var has one entry more than Obj.
enum Var { vFast, vTicks, vLamp, vEveryCycle, vEverySecond, vTableOn };
enum Obj { oFast, oTicks, oLamp, oEveryCycle, oEverySecond };

// Builds a value object with history switched on, so that changes of its variable become lines the
// test can count in history.hst.
ef::Object Counted(const std::string& name, int var) {
    ef::Object o;
    o.name = name;
    o.kind = 'N';
    o.valueVar = var;
    o.history = true;
    return o;
}

// Builds a program object that adds one to the variable numbered counter: for vFast, which is 0,
// the assembled text is "set v0 = [v0 + 1]". timerBits selects when the program runs; this project
// uses 0x1 for every cycle and 0x10 for once a second.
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
    // A port that is free at this moment keeps the engine from colliding with another server on
    // the machine.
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
    // The single switch point sets the value 1, which is the item "an", every day at switchTime
    // (seconds since midnight). The table hangs on TT_ON through tv, and that variable starts at
    // 1.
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

// Picks the fields by fixed column: hours at 11, minutes at 14, seconds at 17 and the name from 20
// up to the next semicolon. Lines that are too short or lack the slash at column 10 are skipped
// before std::stoi, which throws on text without digits, can see them.
std::vector<HistoryLine> ReadHistory(const std::string& text) {
    std::vector<HistoryLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // dd.mm.yyyy/hh:mm:ss;name;text;...
        if (line.size() < 20 || line[10] != '/') continue;
        // A stamp of 07:00:05 becomes 7 * 3600 + 0 * 60 + 5 = 25205, the same scale as
        // NowTimeOfDay and switchTime.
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
    // Seconds of the day start again at 0 at midnight, which would break both the waiting loop and
    // the differences between stamps. The run needs at most about nine seconds up to the stop
    // signal, so 30 leave room for a slow end.
    if (now > 86400 - 30) GTEST_SKIP() << "too close to midnight";
    // Rounds up to a multiple of five that lies 3 to 7 seconds ahead, which gives the engine time
    // to load: now = 100 gives 107 / 5 * 5 = 105, and now = 103 gives 110.
    const int switchTime = (now + 3 + 4) / 5 * 5;

    ScratchFolder folder;
    const std::string path = (folder.Path() / "scenario.QVP").string();
    std::string error;
    ASSERT_TRUE(ef::saveEngineFile(path, ScenarioProject(folder.Prefix(), switchTime), {}, &error)) << error;
    const std::string output = (folder.Path() / "output.txt").string();
    Engine engine({dravix.string(), path, "NOHDW"}, output);
    ASSERT_TRUE(engine.Spawned());
    // Runs until two seconds past the switch point, so that a second firing would show too. Wait
    // is also the 50 ms pause of the loop, and an engine that ends early fails the test with its
    // output.
    while (NowTimeOfDay() < switchTime + 2)
        ASSERT_FALSE(engine.Wait(std::chrono::milliseconds(50))) << ReadWhole(output);
    engine.Signal(SIGTERM);
    // The history is read only after the process has ended, when no more lines can be added.
    ASSERT_EQ(engine.Wait(std::chrono::seconds(20)), 128 + SIGTERM) << ReadWhole(output);

    std::map<int, int> fastPerSecond;
    std::vector<int> tickSeconds;
    std::vector<int> lampSeconds;
    for (const HistoryLine& line : ReadHistory(ReadWhole(folder.Path() / "history.hst"))) {
        if (line.name == "FAST") ++fastPerSecond[line.second];
        if (line.name == "TICKS") tickSeconds.push_back(line.second);
        if (line.name == "LAMP" && line.text == "an") lampSeconds.push_back(line.second);
    }
    // Comparing whole vectors checks the number of firings and the second at once.
    EXPECT_EQ(lampSeconds, std::vector<int>{switchTime}) << "the switch point fires once, at its time";

    // One run per second change. A cycle that a loaded machine holds up past a
    // second boundary stamps its run a second late, so two stamps may share a
    // second or leave one out; the runs still keep pace with the seconds.
    ASSERT_GE(tickSeconds.size(), 3u);
    // Both end seconds count: stamps from 10 to 14 span 5 seconds, for which the checks below
    // accept 3 to 6 runs.
    const int span = tickSeconds.back() - tickSeconds.front() + 1;
    EXPECT_LE(static_cast<int>(tickSeconds.size()), span + 1) << "at most one run a second";
    EXPECT_GE(static_cast<int>(tickSeconds.size()) * 2, span) << "about one run a second";
    // A difference of 0 is two stamps in one second, 2 is one second left out; a larger gap means
    // a missed run.
    for (std::size_t i = 1; i < tickSeconds.size(); ++i) {
        EXPECT_GE(tickSeconds[i] - tickSeconds[i - 1], 0);
        EXPECT_LE(tickSeconds[i] - tickSeconds[i - 1], 2) << "a run for every second change";
    }

    // Two seconds are dropped below, so four leave at least two whole ones to check. The check
    // must come before the erasing, which needs a map that is not empty.
    ASSERT_GE(fastPerSecond.size(), 4u);
    fastPerSecond.erase(fastPerSecond.begin()); // the first and last seconds are partial
    fastPerSecond.erase(std::prev(fastPerSecond.end()));
    for (const auto& [second, cycles] : fastPerSecond) {
        // 1000 / 50 gives 20 cycles, and one more is allowed at the edge of a second. There is no
        // lower limit, so a slow machine does not fail here.
        EXPECT_LE(cycles, 21) << second << ": a cycle lasts at least 50 ms";
    }
}

} // namespace
