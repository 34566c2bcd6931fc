/*
 * Checks a reversible text scrambling: each byte is XORed with a one-byte key unless that would
 * give a control character, then the line is reversed. The key travels in a header line. A second
 * scheme marks bytes with prefix digits, and a third packs a whole text together with its key.
 */
#include "common/LineScramble.h"

#include <gtest/gtest.h>

namespace {

// The counter is an int because an unsigned char would never reach 256 and the loop would not end.
std::string AllBytes(int from) {
    std::string s;
    for (int b = from; b < 256; ++b)
        s += static_cast<char>(b);
    return s;
}

TEST(LineScramble, DescrambleCases) {
    struct Case {
        unsigned char key;
        std::string line;
        std::string plain;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, "abc\t", "abc\t"},                         // key 0: unchanged, not reversed
             {1, "cba", "`cb"},                             // XOR 1 gives "bc`", then reversed
             {3, std::string("x\ty"), std::string("z\t{")}, // the tab stays, mirrored
             {0x41, "A", "A"},                              // 'A'^0x41 = 0 < 32: stays
             {0x20, "ab", "BA"},
             {0x80, "\xE1\x61", "\xE1\x61"}, // 0x61^0x80 = 0xE1 and back
         }) {
        // DescrambleLine changes its argument in place, so the table's text is copied first.
        std::string line = c.line;
        DescrambleLine(c.key, line);
        EXPECT_EQ(line, c.plain) << int(c.key) << " " << c.line;
    }
}

// Bytes below 32 have to stay as they are for this to hold: with key 0x40, byte 1 would become
// 0x41, and on the way back 0x41 would stay, since the XOR gives 1.
TEST(LineScramble, RoundTripForEveryKey) {
    const std::string printable = AllBytes(32);
    const std::string everything = AllBytes(0);
    for (int key = 0; key < 256; ++key) {
        for (const std::string& text :
             {printable, everything, std::string("Licht;1Z:aus;2Z:an;"), std::string()}) {
            std::string line = text;
            ScrambleLine(static_cast<unsigned char>(key), line);
            ASSERT_EQ(line.size(), text.size());
            DescrambleLine(static_cast<unsigned char>(key), line);
            ASSERT_EQ(line, text) << "key " << key;
        }
    }
}

TEST(LineScramble, ScrambledLinesStayPrintable) {
    const std::string printable = AllBytes(32);
    for (int key = 1; key < 256; ++key) {
        std::string line = printable;
        ScrambleLine(static_cast<unsigned char>(key), line);
        // The cast matters where char is signed: bytes from 0x80 on would compare as negative.
        for (char c : line)
            ASSERT_GE(static_cast<unsigned char>(c), 32) << "key " << key;
    }
}

TEST(LineScramble, Header) {
    const std::string header = MakeScrambleHeader(17, 'k', 'q');
    // Ten fixed characters, the first filler letter and two more make 13.
    EXPECT_EQ(header.size(), 13u);
    EXPECT_TRUE(header.starts_with("@QVX317 - k"));
    EXPECT_TRUE(IsScrambleHeader(header));
    EXPECT_EQ(ScrambleKeyFromHeader(header), 17);
    // Key 0 is a valid result and differs from the empty optional of an unreadable header.
    EXPECT_EQ(ScrambleKeyFromHeader(MakeScrambleHeader(0, 'a', 'b')), 0);
    EXPECT_FALSE(ScrambleKeyFromHeader("@QVX317 - a")); // too short for a key
    EXPECT_FALSE(ScrambleKeyFromHeader("@QVX318 - abc"));
    EXPECT_FALSE(IsScrambleHeader("VER=1"));
}

TEST(LineScramble, DigitPairs) {
    EXPECT_EQ(DescrambleDigits("Hallo Welt"), "Hallo Welt"); // no prefix digits
    // A '7' in front keeps the next character, so a literal 7 is written as "77"; '8' turns 0x41
    // into 0xA1 and '9' turns 0x40 into 0.
    EXPECT_EQ(DescrambleDigits("77"), "7");
    EXPECT_EQ(DescrambleDigits("8A"), "\xA1");
    EXPECT_EQ(DescrambleDigits("9\x40"), std::string(1, '\0'));
    EXPECT_EQ(DescrambleDigits("a9"), "a9"); // prefix at the end stands for itself
    const std::string all = AllBytes(0);
    EXPECT_EQ(DescrambleDigits(ScrambleDigits(all)), all);
    for (char c : ScrambleDigits(all))
        ASSERT_GE(static_cast<unsigned char>(c), 32);
}

TEST(LineScramble, AppText) {
    for (int key = 0; key < 256; ++key) {
        const std::string text = "user;pass\xE4"
                                 "word;123";
        ASSERT_EQ(DescrambleText(ScrambleText(text, static_cast<unsigned char>(key))), text) << key;
    }
    EXPECT_EQ(DescrambleText("abc"), "");
    EXPECT_EQ(DescrambleText("xx\x01x"), ""); // only the tail
}

} // namespace
