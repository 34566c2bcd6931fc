/*
 * Checks the conversion between bytes and hex text in both directions, and the block with a byte
 * count that formatCodeBlock writes. Reading skips blanks, line ends, commas and slashes, and
 * reports the position of a character it refuses.
 */
#include "common/ByteCodeHex.h"
#include "common/ByteCode.h"
#include "common/ByteCodeAssembler.h"

#include <gtest/gtest.h>

using namespace bytecode;

namespace {

TEST(ByteCodeHex, WritesUpperCasePairs) {
    EXPECT_EQ(toCodeHex(std::vector<uint8_t>{0x0A, 0x1F, 0xFF, 0x00, 0xab}), "0A1FFF00AB");
    EXPECT_EQ(toCodeHex({}), "");
}

TEST(ByteCodeHex, ReadsLikeTheEngineSkippingSeparators) {
    EXPECT_EQ(fromCodeHex("0A 1F,FF"), (std::vector<uint8_t>{10, 31, 255}));
    EXPECT_EQ(fromCodeHex("B1\t04\r\nFF/"), (std::vector<uint8_t>{0xB1, 0x04, 0xFF}));
    EXPECT_EQ(fromCodeHex("0 A"), (std::vector<uint8_t>{10})); // a pair may straddle a separator
    EXPECT_TRUE(fromCodeHex("").empty());
}

TEST(ByteCodeHex, RefusesWhatTheEngineWouldMisread) {
    // Offsets count characters, so the odd digit of 0A1 is reported at 2. The last literal is
    // split because the escape for C4 would otherwise take 1F as further hex digits.
    struct Case {
        const char* text;
        long long offset;
    } cases[] = {{"0a", 1},
                 {"0A1", 2},
                 {"0A:1F", 2},
                 {"G0", 0},
                 {"0A\xC4"
                  "1F",
                  2}};
    for (const Case& c : cases) {
        try {
            fromCodeHex(c.text);
            ADD_FAILURE() << c.text;
        } catch (const ByteCodeError& e) {
            EXPECT_EQ(e.offset(), c.offset) << c.text << ": " << e.what();
        }
    }
}

TEST(ByteCodeHex, FormatsTheCodeBlockOfAnEngineFile) {
    // Eight bytes for the assignment, two for end and the closing FF make the count 11.
    std::vector<uint8_t> code = assemble("set v1 = true\nend");
    EXPECT_EQ(formatCodeBlock(code, 4), "&CODE=11\nB0010801\n000000A1\nB104FF\n");
    EXPECT_EQ(formatCodeBlock(code), "&CODE=11\nB0010801000000A1B104FF\n");

    std::string block = formatCodeBlock(code, 3);
    EXPECT_EQ(fromCodeHex(block.substr(block.find('\n') + 1)), code);
}

} // namespace
