// Rewriting a file through a temporary one, and removing what a cut-short rewrite left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/FileRewrite.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder of its own, so a count of directory entries sees only what that
// test wrote.
class FileRewriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "rewrite-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer, and
        // folder may be set from pattern only after the call. A failed fatal assertion here skips
        // the test body.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // With an error_code remove_all reports a failed cleanup there instead of throwing.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    void Touch(const std::string& name) const {
        std::ofstream(folder / name) << "x";
    }
    fs::path folder;
};

TEST_F(FileRewriteTest, ReplacesTheFileAndLeavesNoTemporary) {
    const std::string path = (folder / "Home.###").string();
    ASSERT_TRUE(RewriteFile(path, "eins\n"));
    ASSERT_TRUE(RewriteFile(path, "zwei\n"));
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "zwei");
    // A single entry shows both that the temporary is gone and that the second rewrite replaced
    // the first file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(FileRewriteTest, LeftoversOfTheFileAloneAreRemoved) {
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {"Home.###.a1B2c3", true},
        {"Home.###.XXXXXX", true},
        {"Home.###.000000", true},
        {"Home.###", false},          // the file itself
        {"Home.###.abc", false},      // too short
        {"Home.###.a1B2c3d", false},  // too long
        {"Home.###.a1-2c3", false},   // not what mkstemp writes
        {"Home.QVP", false},
        {"Other.###.a1B2c3", false},
        {"xHome.###.a1B2c3", false},
    };
    for (const Case& c : cases)
        Touch(c.name);
    // "folder" and "link00" have six letters or digits as well, so their names match the leftover
    // pattern and only their type protects them. The link points to an existing regular file, so a
    // check that follows links would wrongly take it for a leftover.
    fs::create_directory(folder / "Home.###.folder");
    fs::create_symlink(folder / "Home.QVP", folder / "Home.###.link00");

    int expected = 0;
    for (const Case& c : cases)
        expected += c.removed ? 1 : 0;
    EXPECT_EQ(RemoveRewriteLeftovers((folder / "Home.###").string()), expected);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(folder / "Home.###.folder"));
    EXPECT_TRUE(fs::is_symlink(folder / "Home.###.link00"));
    // A second run finds nothing more to remove.
    EXPECT_EQ(RemoveRewriteLeftovers((folder / "Home.###").string()), 0);
}

TEST_F(FileRewriteTest, AMissingFolderRemovesNothing) {
    EXPECT_EQ(RemoveRewriteLeftovers((folder / "nowhere" / "Home.###").string()), 0);
    EXPECT_EQ(RemoveRewriteLeftovers(""), 0);
}

} // namespace
