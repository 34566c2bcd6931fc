/*
 * Covers the conversions between numbers and text, in both directions, and the random number
 * helper. The integer and decimal readers take the front of a text and give 0 where there is no
 * number; variants with an ok flag also report success, but the integer one demands the whole text
 * while the decimal one accepts a tail. The writers are checked for padding, decimals and
 * printf-like formats.
 */
#include "common/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

namespace {

TEST(NumberText, CStrToInt) {
    struct Case {
        const char* text;
        int value;
        bool strictOk;
    };
    // The lenient readers saturate at the int limits, while the strict one gives 0 and false for
    // the same text. A blank behind the number is fine for both, other characters only for the
    // lenient ones.
    for (const Case& c : std::initializer_list<Case>{
             {"42", 42, true},
             {"  -17", -17, true},
             {"+8", 8, true},
             {" 12 ", 12, true},
             {"12abc", 12, false},
             {"3Z", 3, false},
             {"abc", 0, false},
             {"", 0, false},
             {"-", 0, false},
             {"2147483647", INT_MAX, true},
             {"-2147483648", INT_MIN, true},
             {"2147483648", INT_MAX, false},
             {"-99999999999999999999", INT_MIN, false},
             {"1.5", 1, false},
             {"999999999", 999999999, true},
             {"1234567890", 1234567890, true},
             {"000000000042", 42, true},
             {"7;8", 7, false},
             {"0", 0, true},
         }) {
        EXPECT_EQ(CStrToInt(c.text), c.value) << c.text;
        EXPECT_EQ(StringToInt(c.text), c.value) << c.text;
        // ok starts as the opposite of what is expected, so a function that forgets to set it
        // fails.
        bool ok = !c.strictOk;
        const int strict = CStrToIntOk(c.text, ok);
        EXPECT_EQ(ok, c.strictOk) << c.text;
        EXPECT_EQ(strict, c.strictOk ? c.value : 0) << c.text;
    }
}

TEST(NumberText, CStrToDouble) {
    struct Case {
        const char* text;
        double value;
        bool ok;
    };
    // In "1.234,5" the '.' is dropped and the ',' becomes the decimal mark. A text of 30
    // characters is still converted, one of 31 gives 0 and false. Trailing text as in "21.5 C"
    // does not clear ok.
    for (const Case& c : std::initializer_list<Case>{
             {"1.234,5", 1234.5, true},
             {"12,5", 12.5, true},
             {"12.5", 12.5, true},
             {",5", 0.0, false}, // a comma in front is not converted
             {".5", 0.5, true},
             {"-3", -3.0, true},
             {" 2.5e3", 2500.0, true},
             {"2.5e", 2.5, true},
             {"21.5 C", 21.5, true},
             {"abc", 0.0, false},
             {"", 0.0, false},
             {"1.234.567,25", 1234567.25, true},
             {"123456789012345678901234567890", 123456789012345678901234567890.0, true},
             {"1234567890123456789012345678901", 0.0, false}, // 31 characters
             {"inf", 0.0, false},
         }) {
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(CStrToDouble(c.text, ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    bool ok = false;
    EXPECT_TRUE(std::isinf(CStrToDouble("1e999", ok)));
    EXPECT_EQ(CStrToDouble("1e-999", ok), 0.0);
}

TEST(NumberText, StringToDouble) {
    EXPECT_DOUBLE_EQ(StringToDouble("12,5"), 12.5);
    EXPECT_DOUBLE_EQ(StringToDouble(" -0.25"), -0.25);
    // The text becomes "1.234.5" and reading ends at the second '.', unlike CStrToDouble, which
    // gives 1234.5.
    EXPECT_DOUBLE_EQ(StringToDouble("1.234,5"), 1.234); // every ',' becomes '.'
    EXPECT_DOUBLE_EQ(StringToDouble("x"), 0.0);
    // Beyond the double range: a huge number saturates, a tiny one is 0, not huge.
    EXPECT_EQ(StringToDouble("1" + std::string(400, '0')), HUGE_VAL);
    EXPECT_EQ(StringToDouble("0." + std::string(400, '0') + "1"), 0.0);
    // The result may be a negative zero, which compares equal to 0.0.
    EXPECT_EQ(StringToDouble("-0," + std::string(400, '0') + "1"), 0.0);
}

TEST(NumberText, IntTexts) {
    EXPECT_EQ(IntToCStr(-42), "-42");
    // INT_MIN has no positive counterpart in int, so simply negating it before writing digits
    // would overflow.
    EXPECT_EQ(IntToCStr(INT_MIN), "-2147483648");
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToStringFmt(123), "123");
    struct Case {
        int value;
        int width;
        const char* text;
    };
    // The width includes the sign, so -7 in width 3 is "-07". It is capped at 9, a width of 0 or
    // less pads nothing, and a longer number is never cut.
    for (const Case& c : std::initializer_list<Case>{
             {7, 3, "007"},
             {7, 0, "7"},
             {7, -2, "7"},
             {7, 15, "000000007"},
             {-7, 3, "-07"},
             {12345, 3, "12345"},
         }) {
        EXPECT_EQ(IntToCStrPad(c.value, c.width), c.text) << c.value << " " << c.width;
    }
}

TEST(NumberText, DoubleTexts) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // With -1 the needed decimals are written and the point stays even when there are none, as in
    // "3.". More than nine decimals are cut to nine.
    for (const Case& c : std::initializer_list<Case>{
             {2.5, -1, "2.5"},
             {3.0, -1, "3."},
             {100.0, -1, "100."},
             {1.23456, 12, "1.234560000"},
             {3.14159, 2, "3.14"},
             {2.675, 0, "3"},
             {-0.5, 1, "-0.5"},
             {1e20, 0, "100000000000000000000"},
         }) {
        EXPECT_EQ(DoubleToCStr(c.value, c.decimals), c.text) << c.value;
        EXPECT_EQ(DoubleToString(c.value, c.decimals), c.text) << c.value;
    }
    // Wide values are written whole, not cut at a buffer size.
    EXPECT_EQ(DoubleToCStr(1e300, 2).size(), 304u);

    struct FmtCase {
        double value;
        const char* format;
        const char* text;
    };
    // The format is what stands between '%' and 'f' in printf; an unusable one such as "x" acts
    // like an empty one and gives six decimals.
    for (const FmtCase& c : std::initializer_list<FmtCase>{
             {3.14159, "5.2", " 3.14"},
             {3.14159, "-6.1", "3.1   "},
             {3.14159, "06.1", "0003.1"},
             {-3.14159, "06.1", "-003.1"},
             {2.0, ".0", "2"},
             {2.0, "", "2.000000"},
             {2.0, "x", "2.000000"},
             {2.5, "+.1", "+2.5"},
         }) {
        EXPECT_EQ(FormatDoubleStr(c.value, c.format), c.text) << c.format;
    }
}

TEST(NumberText, RandomBetween) {
    RandomSeed();
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int r = RandomBetween(3, 6);
        ASSERT_GE(r, 3);
        ASSERT_LE(r, 6);
        seen.insert(r);
    }
    // Both ends belong to the range, so 3 to 6 has four values; in 2000 draws missing one is
    // practically impossible.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(RandomBetween(5, 5), 5);
    // The size of this range is 4 - 5 + 1 = 0, which must not become a divisor; the lower bound is
    // returned instead.
    EXPECT_EQ(RandomBetween(5, 4), 5); // empty range: no division by zero
    EXPECT_EQ(RandomBetween(5, 1), 5);
}

} // namespace
