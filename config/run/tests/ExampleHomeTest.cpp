// The example home shipped in examples/home is the project the scenario tests build
// through the model; it loads, and its work file compiles.
#include "config/run/tests/RunTestSupport.h"

#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quintor {

namespace {

using namespace RunTest;

const fs::path kShipped = fs::path(HA_SOURCE_DIR) / "examples/home/Haus.SPG";

// The lines of a project file as plain text, without the save time ("VER=") and the
// checksum that covers it.
std::vector<std::string> Content(const std::string& bytes) {
    std::vector<std::string> lines = SplitFileLines(bytes);
    std::vector<std::string> out;
    if (lines.empty()) return out;
    const std::optional<unsigned char> key = ScrambleKeyFromHeader(lines.front());
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (key) DescrambleLine(*key, line);
        if (line.rfind("VER=", 0) != 0 && line.rfind("@CS=", 0) != 0) out.push_back(line);
    }
    return out;
}

TEST(ExampleHome, TheShippedHomeIsTheOneTheModelBuilds) {
    ProjectModel m;
    BuildHome(m, QStringLiteral("Haus.SPG"), 2110);
    ProgramSettings s;
    const std::string built = ProjectFileBytes(m, s, QStringLiteral("Haus"));
    // Regenerates the shipped file after a change of the home: HA_WRITE_EXAMPLE_HOME=1.
    if (std::getenv("HA_WRITE_EXAMPLE_HOME")) WriteFile(kShipped, built);
    ASSERT_TRUE(fs::exists(kShipped));
    EXPECT_EQ(Content(ReadFile(kShipped)), Content(built));
}

TEST(ExampleHome, TheShippedHomeOpensWithItsObjectsAndView) {
    TempFolder folder;
    fs::copy_file(kShipped, folder.path() / "Haus.SPG");
    ProjectModel m;
    StartModel(m);
    ProgramSettings s;
    s.DataDir = Q(folder.path());
    QueuedPrompts prompts{QueuedPrompts::OkOrCancel};
    m.setPrompts(&prompts);
    ASSERT_EQ(LoadProjectFile(m, s, Q(folder.path() / "Haus.SPG")), LoadResult::Loaded) << prompts.all().toStdString();
    m.setPrompts(nullptr);
    for (const char* name : {"Uhr", "Taster", "Licht"})
        EXPECT_NE(m.ObjList.find(QString::fromUtf8(name)), nullptr) << name;
    EXPECT_NE(m.ViewList.find(QStringLiteral("Wohnen")), nullptr);
    EXPECT_EQ(m.ModulList.count(), 1);
    const TPSObj* licht = m.ObjList.find(QStringLiteral("Licht"));
    ASSERT_NE(licht, nullptr);
    ASSERT_TRUE(licht->TimeTabList);
    EXPECT_EQ(licht->TimeTabList->count(), 1);
}

} // namespace

} // namespace quintor
