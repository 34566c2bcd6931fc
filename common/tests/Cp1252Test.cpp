/*
 * Checks text conversion between Windows-1252 and UTF-8 in both directions, the replacement of
 * what has no Windows-1252 byte, and upper-casing. Table rows are converted forward and back, so
 * an error in either direction shows. A further test sends the 256 byte values through both
 * conversions.
 */
#include "common/Cp1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, ToUtf8AndBack) {
    struct Case {
        const char* cp1252;
        const char* utf8;
    };
    // 0xFC becomes the two bytes C3 BC, while 0x80 needs three. The literals with "C" are split
    // because a hex escape would otherwise swallow the C as another digit.
    for (const Case& c : std::initializer_list<Case>{
             {"Hallo", "Hallo"},
             {"T\xFCr \xC4pfel \xDF", "T\xC3\xBCr \xC3\x84pfel \xC3\x9F"},
             {"\x80 5", "\xE2\x82\xAC 5"}, // euro sign
             {"\x84Zitat\x93", "\xE2\x80\x9EZitat\xE2\x80\x9C"},
             {"21\xB0"
              "C",
              "21\xC2\xB0"
              "C"},
             {"\x9F", "\xC5\xB8"},
         }) {
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8) << c.cp1252;
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(Cp1252, EveryByteSurvivesARoundTrip) {
    std::string all;
    // Includes the zero byte and those Windows-1252 leaves unassigned, such as 0x81; they must
    // come back unchanged too.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, Utf8WithoutWindows1252Form) {
    EXPECT_EQ(Utf8ToCp1252("a\xE2\x98\x83"
                           "b"),
              "a?b"); // snowman
    // A well-formed character costs one replacement whatever its length; the malformed sequences
    // below cost one per bad byte.
    EXPECT_EQ(Utf8ToCp1252("a\xF0\x9F\x98\x80"
                           "b",
                           '_'),
              "a_b"); // four-byte form
    EXPECT_EQ(Utf8ToCp1252("a\xC3"
                           "b"),
              "a?b");                          // cut sequence
    EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??"); // overlong form
    EXPECT_EQ(Utf8ToCp1252("\xFF"), "?");
    EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80"), "???"); // surrogate
    EXPECT_EQ(Utf8ToCp1252("\xC2\x85"), "?");       // C1 control without a byte
}

TEST(Cp1252, UpperCaseTable) {
    struct Case {
        unsigned char in;
        unsigned char out;
    };
    for (const Case& c : std::initializer_list<Case>{
             {'a', 'A'},
             {'z', 'Z'},
             {'A', 'A'},
             {'1', '1'},
             {0xE4, 0xC4},
             {0xF6, 0xD6},
             {0xFC, 0xDC}, // ä ö ü
             {0xDF, 0xDF}, // ß stays
             {0xE9, 0xC9},
             {0xE0, 0xC0},
             {0xFE, 0xDE},
             {0xF7, 0xF7}, // division sign
             {0xB5, 0xB5}, // micro sign
             {0x9A, 0x8A},
             {0x9C, 0x8C},
             {0x9E, 0x8E},
             {0xFF, 0x9F},
             {0xC4, 0xC4},
         }) {
        // Compared as unsigned, since 0xE4 may be negative as a char. The distance varies: 0xE4 to
        // 0xC4 is 0x20, 0x9A to 0x8A only 0x10.
        EXPECT_EQ(static_cast<unsigned char>(CharUpperDe(static_cast<char>(c.in))), c.out) << int(c.in);
    }
    EXPECT_EQ(Cp1252Upper("gr\xFCn"), "GR\xDCN");
}

} // namespace
