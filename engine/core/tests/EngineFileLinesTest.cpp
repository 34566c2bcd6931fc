#include "engine/core/file/EngineFileLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/LineScramble.h"
#include "testsupport/engine/EngineTestSupport.h"

namespace {

std::vector<std::string> LinesOf(const std::string& path, TEngineFileLines& lines) {
    std::vector<std::string> out;
    EXPECT_TRUE(lines.Open(path));
    std::string line;
    while (lines.Next(line))
        out.push_back(line);
    return out;
}

// Lines framed at block edges read as any other: a line feed as the last
// byte of a block, a carriage return before it as the last byte of a block,
// a line longer than a block, and a last line without a line feed.
TEST(EngineFileLinesTest, LinesAcrossBlockEdges) {
    constexpr std::size_t block = TEngineFileLines::kBlock;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string a(block - 1, 'a');  // its line feed ends the first block
    const std::string b(block - 2, 'b');  // its "\r\n" straddles the edge
    const std::string c(3 * block + 5, 'c');
    const std::vector<Case> cases = {
        {"feed at the edge", a + "\nVER=1\n", {a, "VER=1"}},
        {"CR LF over the edge", b + "\r\nVER=1\r\n", {b, "VER=1"}},
        {"longer than a block", "x1\n" + c + "\r\nlast", {"x1", c, "last"}},
        {"short lines skipped", "\n\r\nx\ny\r\nzz\n\n", {"zz"}},
        {"NUL bytes kept", std::string("a\0b\nc", 5), {std::string("a\0b", 3)}},
        {"empty file", "", {}},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Prefix() + "lines.QVP";
        WriteWhole(path, c.text);
        TEngineFileLines lines;
        EXPECT_EQ(LinesOf(path, lines), c.lines);
        EXPECT_EQ(lines.FileSize(), c.text.size());
    }
}

TEST(EngineFileLinesTest, ScrambledLinesAndVersionLine) {
    ScratchFolder folder;
    const std::string path = folder.Prefix() + "s.QVP";
    std::string version = "VER=7";
    std::string object = "NA=Licht";
    ScrambleLine(5, version);
    ScrambleLine(5, object);
    WriteWhole(path, MakeScrambleHeader(5, 'x', 'y') + "\r\n" + version + "\r\n" + object + "\n");
    TEngineFileLines lines;
    ASSERT_TRUE(lines.Open(path));
    std::string line;
    ASSERT_TRUE(lines.Next(line));
    EXPECT_TRUE(lines.Scrambled());
    ASSERT_TRUE(lines.Next(line));
    EXPECT_TRUE(lines.IsVersionLine());
    EXPECT_EQ(line, "VER=7");
    ASSERT_TRUE(lines.Next(line));
    EXPECT_EQ(line, "NA=Licht");
    EXPECT_FALSE(lines.Next(line));

    // Opened again, the reader starts over.
    ASSERT_TRUE(lines.Open(path));
    ASSERT_TRUE(lines.Next(line));
    ASSERT_TRUE(lines.Next(line));
    EXPECT_EQ(line, "VER=7");
}

TEST(EngineFileLinesTest, FoldersAndMissingFilesDoNotOpen) {
    ScratchFolder folder;
    TEngineFileLines lines;
    EXPECT_FALSE(lines.Open(folder.Path().string()));
    EXPECT_FALSE(lines.Open(folder.Prefix() + "missing.QVP"));
    EXPECT_FALSE(lines.Open(""));
    std::string line;
    EXPECT_FALSE(lines.Next(line));
}

} // namespace
