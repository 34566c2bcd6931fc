// Which paths the file methods may touch: only files inside the engine's
// data, history and write folders.

#include "engine/rpc/served/EngineFolders.h"
#include "engine/core/EngineArgs.h"
#include "engine/core/logs/SysLog.h"
#include "testsupport/EngineProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Builds a temporary folder tree, points the global folder settings and the process's working
// folder at it, and compares what ResolveEngineFilePath returns with the expected path or a
// refusal. None of the listed files is created, so acceptance doesn't depend on a file existing.
class EngineFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        fs::create_directories(base.path() / "data" / "sub");
        fs::create_directories(base.path() / "hist");
        fs::create_directories(base.path() / "work");
        fs::create_directories(outside.path() / "x");
        // A link inside the data folder that leads out of it: data/away/list.txt looks inside by
        // its text, so only following the link reveals the escape.
        fs::create_directory_symlink(outside.path(), base.path() / "data" / "away");
        fs::current_path(base.path() / "work");
        DataFolder = (base.path() / "data").string() + "/";
        HistoryFolder = (base.path() / "hist").string() + "/";
        WriteFolder.clear(); // the working folder
    }
    void TearDown() override {
        // The working folder belongs to the whole process, so it is put back before the fixture's
        // temporary folders are destroyed.
        fs::current_path(previous);
        DataFolder.reset();
        HistoryFolder.clear();
    }

    fs::path previous;
    EngineTest::TempFolder base;
    EngineTest::TempFolder outside;
};

TEST_F(EngineFoldersTest, AcceptsFilesInsideTheEngineFoldersOnly) {
    // Expected paths are compared as text, so links in the temporary path itself are resolved
    // first.
    const fs::path root = fs::canonical(base.path());
    const std::string data = (root / "data").string();
    struct Case {
        std::string path;
        std::string resolved; // empty: refused
    };
    // The explicit length 9 in the last case keeps the embedded null (4 + 1 + 4 characters);
    // without it the string would end at "list".
    const Case cases[] = {
        {data + "/list.txt", data + "/list.txt"},
        {data + "/sub/list.txt", data + "/sub/list.txt"},
        {data + "/new/list.txt", data + "/new/list.txt"},
        {data + "//sub/./list.txt", data + "/sub/list.txt"},
        {(root / "hist" / "history.hst").string(), (root / "hist" / "history.hst").string()},
        {"list.txt", (root / "work" / "list.txt").string()},
        {"./list.txt", (root / "work" / "list.txt").string()},
        {"", ""},
        {data + "/../work/list.txt", ""},
        {"../data/list.txt", ""},
        {"sub/..", ""},
        {"..\\list.txt", ""},
        {data, ""},
        {data + "/", ""},
        {data + "/sub/", ""},
        {"/etc/passwd", ""},
        {(outside.path() / "list.txt").string(), ""},
        {data + "/away/list.txt", ""},
        {data + "/away/x/list.txt", ""},
        {root.string() + "/list.txt", ""},
        {std::string("list\0.txt", 9), ""},
    };
    for (const Case& c : cases) {
        const auto resolved = ResolveEngineFilePath(c.path);
        // A refusal becomes the empty string, matching the empty expectation in the table.
        EXPECT_EQ(resolved.value_or(""), c.resolved) << "path " << c.path;
    }
}

TEST_F(EngineFoldersTest, WithoutDataFolderTheWorkingFolderCounts) {
    DataFolder.reset();
    HistoryFolder.clear();
    EXPECT_TRUE(ResolveEngineFilePath("list.txt").has_value());
    // The first test accepts this same path; here no setting names its folder.
    EXPECT_FALSE(ResolveEngineFilePath((base.path() / "data" / "list.txt").string()).has_value());
}

} // namespace
