/*
 * Compares the encoders with tables of inputs and exact results. Display text, with its backslash
 * escapes, becomes a comma-separated list of hex bytes; the codes for single escapes, the time
 * code for a duration and two small helpers are checked on their own. The functions are called
 * directly, without an engine or a project, so a failing case points at the encoder itself. Many
 * cases hold odd input, such as unknown names, missing fields or values too large, and fix what
 * the encoder gives for it.
 */
#include "engine/core/output/Encoders.h"

#include <gtest/gtest.h>

namespace {

TEST(Encoders, DisplayText) {
    struct Case {
        int kind;
        std::string text;
        std::string bytes;
    };
    // Kinds 1 and 2 put start bytes in front, other kinds none, and 0x03 ends each text. An escape
    // is a backslash, a letter and an argument up to the semicolon: icon 2 gives 0x7F + 2 = 0x81.
    // Pairs of "<" are taken from the left, so "<<<" is one 0x0A and one plain 0x3C. In the \S
    // case with 100 the number is written in hex behind the E, hence 0xE64.
    for (const Case& c : std::initializer_list<Case>{
             {1, "Hallo", "0x02,0x12,0x48,0x61,0x6C,0x6C,0x6F,0x03"},
             {2, "T\xFCr<<zu", "0x02,0x0A,0x12,0x54,0x7D,0x72,0x0A,0x7A,0x75,0x03"},
             {0, "A", "0x41,0x03"},
             {7, "A", "0x41,0x03"},
             {0, "", "0x03"},
             {0, "\xE9", "0xE9,0x03"},
             {0, "a<b", "0x61,0x3C,0x62,0x03"},
             {0, "<<<", "0x0A,0x3C,0x03"},
             {0, "&=\xB0\xC4\xD6\xDC\xDF\xE4\xF6\xFC",
              "0x3B,0x27,0x5E,0x5B,0x23,0x24,0x5F,0x7B,0x7C,0x7D,0x03"},
             {0, "\\I1;", "0x13,0x80,0x03"},
             {0, "\\IFEHLER;", "0x13,0x84,0x03"},
             {0, "\\Igr\xFCn;", "0x13,0x89,0x03"},
             {0, "\\Ioff;", "0x13,0x80,0x03"},
             {0, "\\Iunknown;x", "0x13,0x78,0x03"},
             {0, "\\CROT;", "0x11,0x81,0x03"},
             {0, "\\F2;", "0x11,0x82,0x03"},
             {0, "\\Cpink;", "0x11,0x03"},
             {0, "\\C2x;", "0x11,0x03"}, // a digit but no number
             {0, "\\S2,3,10;", "0x14,0xC2,0x1C,0xD3,0x1D,0xEA,0x03"},
             {0, "\\S2,3;", "0x03"},
             {0, "\\Sx,y,z;", "0x14,0xC1,0x1C,0xD0,0x1D,0xE0,0x03"},
             {0, "\\S12,3,4;", "0x03"},    // field 1 too long
             {0, "\\S1,2,345,6;", "0x03"}, // field 3 too long before a further field
             {0, "\\S1,2,100;", "0x14,0xC1,0x1C,0xD2,0x1D,0xE64,0x03"},
             {0, "\\L2;", "0x16,0xF2,0x03"},
             {0, "\\L;", "0x16,0xF0,0x03"},
             {0, "\\X1;A", "0x41,0x03"}, // unknown letter writes nothing
             {0, "\\", "0x03"},
             {0, "\\I1", "0x13,0x80,0x03"}, // argument runs to the end
             {1, "x\\I2;y", "0x02,0x12,0x78,0x13,0x81,0x79,0x03"},
         }) {
        EXPECT_EQ(EncodeDisplayText(c.kind, c.text), c.bytes) << c.text;
    }
}

// Each character takes five places ("0x61,") and the closing 0x03 four, so 198 characters give
// 994. One more would make 999, and then the whole result is replaced by OVERFLOW, not cut off.
TEST(Encoders, DisplayTextLimits) {
    const std::string ok(198, 'a');
    const std::string encoded = EncodeDisplayText(0, ok);
    EXPECT_EQ(encoded.size(), 198u * 5 + 4);
    EXPECT_EQ(EncodeDisplayText(0, std::string(199, 'a')), "OVERFLOW");

    // An over-long escape argument is cut at 64 characters; the 65th character
    // is dropped, the rest is ordinary text.
    const std::string text = "\\L" + std::string(64, '7') + "XY;";
    // The 64 sevens yield the one code 0xF7 and X is the dropped character; Y and the semicolon
    // then follow as 0x59 and 0x3B.
    EXPECT_EQ(EncodeDisplayText(0, text), "0x16,0xF7,0x59,0x3B,0x03");
}

// Icons count from 1 and colours from 0: icon 3 is 0x7F + 3 = 0x82, colour 0 is 0x80. Icon 129
// would be 0x100 and no longer fits a byte. The codes end in a comma so that they can be strung
// together.
TEST(Encoders, EscapeCodes) {
    EXPECT_EQ(DisplayIconCode("3"), "0x82,");
    EXPECT_EQ(DisplayIconCode("128"), "0xFF,");
    EXPECT_EQ(DisplayIconCode("129"), ""); // no byte
    EXPECT_EQ(DisplayColorCode("0"), "0x80,");
    EXPECT_EQ(DisplayColorCode("blau"), "0x85,");
    EXPECT_EQ(DisplayColorCode(""), "");
    EXPECT_EQ(DisplayLineCode("3"), "0x16,0xF3,");
}

// The codes here fit a low digit times a unit of a quarter second that doubles with each step of
// the high digit, rounded up: 600 gives 10 * 64 = 640, so 0x8A. From 15 * 1024 = 15360 on the code
// stays at 0xCF; zero and negative durations give 0.
TEST(Encoders, DurationTimeCode) {
    struct Case {
        int seconds;
        int code;
    };
    for (const Case& c : std::initializer_list<Case>{
             {1, 0x04},
             {0, 0},
             {-5, 0},
             {15, 0x2F},
             {16, 0x38},
             {600, 0x8A},
             {3600, 0xAF},
             {15360, 0xCF},
             {15361, 0xCF},
             {2000000000, 0xCF},
         }) {
        EXPECT_EQ(DurationTimeCode(c.seconds), c.code) << c.seconds;
    }
}

// A negative exponent gives the reciprocal. Weekdays count from Sunday as 0 to Saturday as 6; the
// names must match in case, and anything else gives -1.
TEST(Encoders, SmallHelpers) {
    EXPECT_DOUBLE_EQ(PowInt(2.0, 10), 1024.0);
    EXPECT_DOUBLE_EQ(PowInt(4.0, -1), 0.25);
    EXPECT_EQ(WeekdayIndex("Montag"), 1);
    EXPECT_EQ(WeekdayIndex("Sonntag"), 0);
    EXPECT_EQ(WeekdayIndex("Samstag"), 6);
    EXPECT_EQ(WeekdayIndex("montag"), -1);
    EXPECT_EQ(WeekdayIndex(""), -1);
}

} // namespace
