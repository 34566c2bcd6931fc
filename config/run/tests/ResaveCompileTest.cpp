// The work file the program writes for the compiler and the same file read and written
// again by "qvxtool resave" compile to the same engine file: every object, variable, type
// and setting comes through the tool.
#include "config/run/tests/RunTestSupport.h"

#include "common/ScrambledFile.h"
#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quintor {

namespace {

using namespace RunTest;

// The engine file of the work file in folder, plain, with a fixed stamp; its "VER=" line
// (which names the saving program's file and time) left out.
std::string Compile(const fs::path& folder) {
    const int status = RunProgramToEnd({EngineTest::ProgramPath("ZephCompile"), "--plain", "--stamp",
                                        "2026-12-14 08:00", "C", (folder / "Act_File.$$$").string(),
                                        std::string(HA_BIN_DIR) + "/"},
                                       (folder / "compile.out").string());
    EXPECT_EQ(status, 0) << ReadFile(folder / "Act_File.LST");
    std::string out;
    for (const std::string& line : SplitFileLines(ReadFile(folder / "Act_File.QVE")))
        if (line.rfind("VER=", 0) != 0) out += line + "\n";
    return out;
}

TEST(ResaveCompile, TheToolsFileCompilesToTheProgramsEngineFile) {
    for (const char* program : {"ZephCompile", "qvxtool"})
        if (!fs::exists(EngineTest::ProgramPath(program))) GTEST_SKIP() << program << " is not built";
    TempFolder project, resaved;
    Harness h;
    BuildHome(h.model, Q(project.path() / "Haus.SPG"), 4711);
    h.settings.DataDir = Q(project.path());
    auto run = h.controller();
    ASSERT_TRUE(RunToEnd(*run, [&] { run->CompileProject(1); })) << h.prompts.all().toStdString();

    const int status = RunProgramToEnd({EngineTest::ProgramPath("qvxtool"), "resave",
                                        (project.path() / "Act_File.$$$").string(),
                                        (resaved.path() / "Act_File.$$$").string()},
                                       (resaved.path() / "resave.out").string());
    ASSERT_EQ(status, 0) << ReadFile(resaved.path() / "resave.out");

    const std::string fromProgram = Compile(project.path());
    const std::string fromTool = Compile(resaved.path());
    EXPECT_NE(fromProgram.find("@TYPES"), std::string::npos);
    EXPECT_NE(fromProgram.find("NA=TASTER"), std::string::npos);
    EXPECT_EQ(fromTool, fromProgram);
}

// The compiler's golden work file (written by hand, with "*S=" lines but no "OSV=", the SMS
// code only in @Config): its variables, the presence switch and the settings come through
// the tool. (Types come from the program's tables, as in the program.)
TEST(ResaveCompile, AHandWrittenWorkFileKeepsItsVariablesThroughTheTool) {
    for (const char* program : {"ZephCompile", "qvxtool"})
        if (!fs::exists(EngineTest::ProgramPath(program))) GTEST_SKIP() << program << " is not built";
    TempFolder original, resaved;
    fs::copy_file(fs::path(HA_SOURCE_DIR) / "compiler/project/tests/data/Haus.txt", original.path() / "Act_File.$$$");
    ASSERT_EQ(RunProgramToEnd({EngineTest::ProgramPath("qvxtool"), "resave", (original.path() / "Act_File.$$$").string(),
                               (resaved.path() / "Act_File.$$$").string()},
                              (resaved.path() / "resave.out").string()),
              0);
    auto kept = [](const std::string& engineFile) {
        std::vector<std::string> out;
        for (const std::string& line : SplitFileLines(engineFile))
            for (const char* key : {"NA=", "VARCNT=", "OBJCNT=", "PSSWIDX=", "SMSCode=", "HDWIP=", "HIF=", "HEATPR="})
                if (line.rfind(key, 0) == 0) out.push_back(line);
        return out;
    };
    const std::vector<std::string> fromFile = kept(Compile(original.path()));
    EXPECT_NE(std::find(fromFile.begin(), fromFile.end(), "VARCNT=31"), fromFile.end());
    EXPECT_EQ(kept(Compile(resaved.path())), fromFile);
}

} // namespace

} // namespace quintor
