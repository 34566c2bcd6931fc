// Start and end programs run in the engine itself: a project with assembled
// programs is written as an engine file, Dravix runs it without hardware, and
// the changes show in history.hst and the system log.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/ByteCodeAssembler.h"
#include "common/EngineFileBuilder.h"
#include "testsupport/TestProject.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/engine/EngineTestSupport.h"

namespace {

using enginefile::ValueType;

const std::filesystem::path kDravix = std::filesystem::path(HA_BIN_DIR) / "Dravix";


// Waits until the file holds the text or the engine ended.
bool WaitForText(ChildProcess& engine, const std::filesystem::path& file, const std::string& text) {
    // A steady clock keeps the limit of 20 seconds independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadWhole(file).find(text) == std::string::npos) {
        // Wait serves as the 10 ms pause between two looks at the file and also reports an engine
        // that has ended, so a crash does not use up the whole limit.
        if (std::chrono::steady_clock::now() > deadline || engine.Wait(std::chrono::milliseconds(10)))
            return false;
    }
    return true;
}

// The INIT_ programs run at the start and END_X at the stop. Each leaves its result in a variable
// whose object has a history, so the test compares lines of text after the engine has ended.
// INIT_Z sets DONE last and thereby tells the test when the start programs are through.
TEST(DravixMacros, StartAndEndProgramsShowTheirEffects) {
    if (!std::filesystem::exists(kDravix))
        GTEST_SKIP() << "Dravix is not built";
    ScratchFolder folder;
    testproject::Home b;
    enginefile::Project& p = b.project;
    p.versionLine = enginefile::versionLineFor(false, "macro test");
    p.config.centralAddress = "127.0.0.1";
    p.config.ownAddress = "127.0.0.1";
    p.config.ownRpcPort = FreeLoopbackPort();
    p.config.noCentralRegistration = true;
    p.config.historyFolder = folder.Prefix();
    p.init.sysLog = true;
    p.init.historyLevel = 1;

    // The order of these calls gives the variable numbers that the programs use as v0 to v13. An
    // entry put in between shifts all later ones, and the programs would then write to the wrong
    // variables.
    b.Add("SUM", 'N', ValueType::Int);                            // 0
    b.Add("PAREN", 'N', ValueType::Int);                          // 1
    // Starts at 5 so that the result 0 of the division by zero is a change and reaches the
    // history.
    b.Add("DIVZERO", 'N', ValueType::Int, "5");                   // 2
    b.Add("TEXT", 'T', ValueType::Text);                          // 3
    b.Add("TEMP", 'T', ValueType::Text, "Temp ");                 // 4
    // One decimal place: joined to the text in TEMP it must read "Temp 21,5", with a decimal
    // comma.
    b.Add("DEG", 'N', ValueType::Double, "21.5", {}, 1);          // 5
    b.Add("IFRES", 'N', ValueType::Int);                          // 6
    b.Add("NIGHT", 'N', ValueType::Int);                          // 7
    b.Add("NIGHTTIME", 'N', ValueType::Time, "23:00:00");         // 8
    b.Add("SKIPPED", 'N', ValueType::Int);                        // 9
    b.Add("LOOPS", 'N', ValueType::Int);                          // 10
    b.Add("WAITED", 'N', ValueType::Int);                         // 11
    b.Add("DONE", 'N', ValueType::Int);                           // 12
    b.Add("STOPPED", 'N', ValueType::Int);                        // 13
    // Multiplication binds tighter, so v0 = 2 + 12 = 14, while the brackets make v1 = 5 * 4 = 20.
    // The jump passes over the only assignment to v9 in this program.
    b.Add("INIT_A", 'M', ValueType::Bool, {},
          "set v0 = [2 + 3 * 4]\n"
          "set v1 = [(2 + 3) * 4]\n"
          "set v2 = [7 / 0]\n"
          "set v3 = [v4 + v5]\n"
          "jump over\n"
          "set v9 = 1\n"
          "over:");
    // Needs the results of INIT_A: v5 = 21.5 is above 20, v0 = 14 is not below 10 and v1 is 20, so
    // the bracket is false and v6 becomes 1. The range 79200 to 21600 runs from 22:00 over
    // midnight to 06:00; 23:00 lies inside, so v7 becomes 1. Without "end" the program would run
    // on into the other branch.
    b.Add("INIT_B", 'M', ValueType::Bool, {},
          "if v5 > 20 and not (v0 < 10 or v1 != 20) then yes else no\n"
          "yes: set v6 = 1\n"
          "     jump night\n"
          "no:  set v6 = 2\n"
          "night: if v8 between 79200, 21600 then in else out\n"
          "in:  set v7 = 1\n"
          "     end\n"
          "out: set v7 = 2");
    // The target lies outside the program. The engine must give the program up and log the
    // position, and v9 must stay untouched.
    b.Add("INIT_C", 'M', ValueType::Bool, {}, "jump #999\nset v9 = 2");
    // This loop has no way out of its own. LOOPS has to show 1 and INIT_Z still has to run, so the
    // engine must break it off.
    b.Add("INIT_D", 'M', ValueType::Bool, {}, "top: set v10 = [v10 + 1]\njump top");
    // The wait outlasts the test, so the value 2 must not appear; it must not hold up INIT_Z
    // either.
    b.Add("INIT_E", 'M', ValueType::Bool, {}, "set v11 = 1\nwait 3600\nset v11 = 2");
    b.Add("INIT_Z", 'M', ValueType::Bool, {}, "set v12 = 1");
    b.Add("END_X", 'M', ValueType::Bool, {}, "set v13 = 1");

    const auto file = folder.Path() / "macros.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(file.string(), p, {}, &error)) << error;
    const std::string output = (folder.Path() / "output.txt").string();
    ChildProcess engine({kDravix.string(), file.string(), "NOHDW"}, output);
    ASSERT_TRUE(engine.Spawned());

    const auto history = folder.Path() / "history.hst";
    // Waiting for the complete line, line feed included, makes sure the start programs are done
    // before the signal goes out.
    ASSERT_TRUE(WaitForText(engine, history, ";DONE;1;[1]\n")) << ReadWhole(output) << ReadWhole(history);
    engine.Signal(SIGTERM);
    ASSERT_EQ(engine.Wait(std::chrono::seconds(20)), 128 + SIGTERM) << ReadWhole(output);

    const std::string h = ReadWhole(history);
    for (const char* line : {";SUM;14;[1]\n", ";PAREN;20;[1]\n", ";DIVZERO;0;[1]\n", ";TEXT;Temp 21,5;[1]\n",
                             ";IFRES;1;[1]\n", ";NIGHT;1;[1]\n", ";LOOPS;1;[1]\n", ";WAITED;1;[1]\n",
                             ";STOPPED;1;[1]\n"})
        EXPECT_NE(h.find(line), std::string::npos) << line << " missing in\n" << h;
    // SKIPPED would appear if the jump in INIT_A failed or INIT_C ran on after its bad jump.
    for (const char* line : {";SKIPPED;", ";WAITED;2;"})
        EXPECT_EQ(h.find(line), std::string::npos) << line << " in\n" << h;

    const std::string log = ReadWhole(folder.Path() / "syslog.txt");
    // The log is in Latin-1, where the u umlaut is the single byte FC. The 999 is the jump target
    // from INIT_C.
    EXPECT_NE(log.find(": IPP - Ung\xFC" "ltger Programmzeiger bei  INIT_C ->0->999 \n"), std::string::npos) << log;
}

} // namespace
