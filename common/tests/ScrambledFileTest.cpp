/*
 * Checks how a file's text is split into lines and how lines are scrambled under a header that
 * carries the key, so that the reader needs nothing but the file.
 */
#include "common/ScrambledFile.h"

#include "common/LineScramble.h"

#include <gtest/gtest.h>

TEST(ScrambledFile, SplitsLines) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}}, {"a", {"a"}}, {"a\r\nb\n", {"a", "b"}}, {"\n\nc", {"", "", "c"}}, {"x\ry\r\n", {"x\ry"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitFileLines(c.text), c.lines) << c.text;
}

TEST(ScrambledFile, FreshKeysGiveDifferentBytesForTheSameLines) {
    // The literal is split because the 'c' would otherwise count as a hex digit of \xFC.
    const std::vector<std::string> lines = {"@Defaults", "BUTTP=120;40;-16777201",
                                            "K\xFC"
                                            "che\tx"};
    std::string first = ScrambleFileText(lines, 40);
    std::string second = ScrambleFileText(lines, 41);
    EXPECT_NE(first, second);
    for (const std::string& text : {first, second}) {
        std::vector<std::string> read = SplitFileLines(text);
        // The header is the extra line, hence the i - 1 below.
        ASSERT_EQ(read.size(), lines.size() + 1);
        const auto key = ScrambleKeyFromHeader(read[0]);
        ASSERT_TRUE(key.has_value());
        for (size_t i = 1; i < read.size(); ++i) {
            EXPECT_NE(read[i], lines[i - 1]);
            DescrambleLine(*key, read[i]);
            EXPECT_EQ(read[i], lines[i - 1]);
        }
    }
    for (int i = 0; i < 200; ++i) {
        const unsigned char key = RandomScrambleKey();
        EXPECT_GE(key, 32);
        // With the offset added, the key is still a printable ASCII character.
        EXPECT_LE(key + kScrambleKeyOffset, 126);
    }
}
