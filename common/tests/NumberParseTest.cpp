/*
 * Pins down two families of number readers. The strict ones take the whole text as one number or
 * return nullopt, also when the value is out of range. The leading ones read as far as the text
 * makes sense, saturate at the limits and report whether anything was read. A decimal mark setting
 * decides what '.' and ',' mean, and a last group covers hexadecimal and other radix digits.
 */
#include "common/NumberParse.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

// White space around the number and a single sign are accepted; whatever else is left over makes
// the result nullopt.
TEST(NumberParseTest, StrictIntegerIsTheWholeText) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
    };
    // One past either 64-bit limit is refused rather than wrapped or saturated. The no-break space
    // literal is split because "\xA05" would take the 5 as a further hex digit.
    const Case cases[] = {
        {"5", 5},
        {" \t5\r\n", 5},
        {"+5", 5},
        {"-5", -5},
        {"007", 7},
        {"-0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"5a", std::nullopt},
        {"5 5", std::nullopt},
        {"0x1F", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"\xA0"
         "5",
         std::nullopt}, // a Windows-1252 no-break space is no white space here
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
}

// 2147483648 fits the 64-bit reader but not an int, so it has to be refused here instead of being
// cut down to a negative number.
TEST(NumberParseTest, StrictIntIsWithinTheIntRange) {
    EXPECT_EQ(ParseInt("2147483647"), INT_MAX);
    EXPECT_EQ(ParseInt("-2147483648"), INT_MIN);
    EXPECT_EQ(ParseInt("2147483648"), std::nullopt);
    EXPECT_EQ(ParseInt("-2147483649"), std::nullopt);
}

TEST(NumberParseTest, StrictDecimalByMark) {
    struct Case {
        std::string text;
        DecimalMark mark;
        std::optional<double> value;
    };
    using M = DecimalMark;
    // "1.000,5" shows the three settings apart: DotOrComma finds two marks and refuses, while
    // CommaThousands drops the '.' and reads 1000,5. Without a ',' the '.' remains the mark, so
    // "12.5" is 12.5. A nonzero value too small for a double is refused like one too large, but a
    // zero with 400 decimals is a true 0.
    const Case cases[] = {
        {"1.5", M::Dot, 1.5},
        {"1,5", M::Dot, std::nullopt},
        {"1,5", M::DotOrComma, 1.5},
        {" -1,5 ", M::DotOrComma, -1.5},
        {"+.5", M::DotOrComma, 0.5},
        {",5", M::DotOrComma, 0.5},
        {"5.", M::DotOrComma, 5.0},
        {"5,", M::DotOrComma, 5.0},
        {".", M::DotOrComma, std::nullopt},
        {"1.5.3", M::DotOrComma, std::nullopt},
        {"1.000,5", M::DotOrComma, std::nullopt},
        {"1.000,5", M::CommaThousands, 1000.5},
        {"1,000.5", M::CommaThousands, 1.0005}, // the ',' is the mark, the '.' dropped
        {"12.5", M::CommaThousands, 12.5},
        {"1e3", M::DotOrComma, std::nullopt},
        {"inf", M::DotOrComma, std::nullopt},
        {"nan", M::DotOrComma, std::nullopt},
        {"+-5", M::DotOrComma, std::nullopt},
        {"0x1F", M::DotOrComma, std::nullopt},
        {"1" + std::string(400, '0'), M::Dot, std::nullopt},
        {"0." + std::string(400, '0') + "1", M::Dot, std::nullopt},
        {"0." + std::string(400, '0'), M::Dot, 0.0},
        {"", M::Dot, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDecimal(c.text, c.mark), c.value) << '"' << c.text << '"';
}

// The third argument admits an exponent; without it "1e3" is refused. An 'e' with no digits after
// it makes the whole text invalid here, whereas ReadLeadingDecimal just stops before it.
TEST(NumberParseTest, StrictDecimalWithExponent) {
    EXPECT_EQ(ParseDecimal("-2.5e2", DecimalMark::Dot, true), -250.0);
    EXPECT_EQ(ParseDecimal("1E+3", DecimalMark::Dot, true), 1000.0);
    EXPECT_EQ(ParseDecimal("1e", DecimalMark::Dot, true), std::nullopt);
    EXPECT_EQ(ParseDecimal("1e400", DecimalMark::Dot, true), std::nullopt);
    EXPECT_EQ(ParseDecimal("1e-400", DecimalMark::Dot, true), std::nullopt);
    EXPECT_EQ(ParseDecimal("inf", DecimalMark::Dot, true), std::nullopt);
    // Exponents at the long long limits are refused like any other out of range.
    for (const char* far : {"21019e9223372036854775807", "0.001e9223372036854775807", "21019e-9223372036854775808",
                            "0.001e-9223372036854775808", "5e99999999999999999999999"})
        EXPECT_EQ(ParseDecimal(far, DecimalMark::Dot, true), std::nullopt) << far;
}

// Sixteen hex digits fill 64 bits, so the seventeenth in "10000000000000000" overflows and gives
// nullopt. Neither a sign nor a 0x prefix is part of the format.
TEST(NumberParseTest, StrictHex) {
    EXPECT_EQ(ParseHex("1F"), 0x1Fu);
    EXPECT_EQ(ParseHex(" 1f "), 0x1Fu);
    EXPECT_EQ(ParseHex("FFFFFFFFFFFFFFFF"), UINT64_MAX);
    for (const char* bad : {"", "0x1F", "1G", "-1", "+1", "10000000000000000", "1 F"})
        EXPECT_EQ(ParseHex(bad), std::nullopt) << bad;
    EXPECT_EQ(HexDigitValue('f'), 15);
    // With true as second argument only the upper-case letters count as digits.
    EXPECT_EQ(HexDigitValue('f', true), -1);
    EXPECT_EQ(HexDigitValue('F', true), 15);
    EXPECT_EQ(HexDigitValue('G'), -1);
}

TEST(NumberParseTest, LeadingIntegerReadsTheFront) {
    struct Case {
        std::string text;
        bool read;
        std::int64_t value;
        bool exact;
        size_t end;
    };
    // end is the index behind the last digit and includes skipped white space and the sign: in "
    // -12ab" it is 2 + 1 + 2 = 5. On overflow value saturates and exact turns false, but end still
    // passes all the digits. Overflow depends on the value, not on the digit count: 26 zeros
    // before 12 still read as an exact 12.
    const Case cases[] = {
        {"  -12ab", true, -12, true, 5},
        {"+7", true, 7, true, 2},
        {"5 6", true, 5, true, 1},
        {"+-5", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"x5", false, 0, false, 0},
        {"99999999999999999999x", true, INT64_MAX, false, 20},
        {"-99999999999999999999", true, INT64_MIN, false, 21},
        {"-9223372036854775808", true, INT64_MIN, true, 20},
        {"9223372036854775807", true, INT64_MAX, true, 19},
        {"9223372036854775808", true, INT64_MAX, false, 19},
        {"-9223372036854775809", true, INT64_MIN, false, 20},
        {"0000000000000000000000000012;", true, 12, true, 28},
    };
    for (const Case& c : cases) {
        const LeadingInteger n = ReadLeadingInteger(c.text);
        EXPECT_EQ(n.read, c.read) << c.text;
        EXPECT_EQ(n.value, c.value) << c.text;
        EXPECT_EQ(n.exact, c.exact) << c.text;
        EXPECT_EQ(n.end, c.end) << c.text;
    }
}

// Out of range still counts as read here: the value becomes plus or minus HUGE_VAL, or 0 when it
// is too small.
TEST(NumberParseTest, LeadingDecimalReadsTheFrontAndSaturates) {
    struct Case {
        std::string text;
        DecimalMark mark;
        bool read;
        double value;
    };
    using M = DecimalMark;
    // "1,000.5" with DotOrComma takes the ',' as the mark and stops at the '.', giving 1.000. "2e"
    // ends before the 'e', and "0x1F" reads just the 0. For the exponents at the limits, the five
    // digits of 21019 added to the largest long long would wrap to a negative exponent and turn a
    // huge number into 0.
    const Case cases[] = {
        {" 1.5kg", M::Dot, true, 1.5},
        {"1,5", M::Dot, true, 1.0},
        {"1,5", M::DotOrComma, true, 1.5},
        {"1,000.5", M::DotOrComma, true, 1.0},
        {"1.234,5", M::CommaThousands, true, 1234.5},
        {",5", M::CommaThousands, false, 0.0}, // a ',' at the front is not converted
        {"1e3x", M::Dot, true, 1000.0},
        {"2e", M::Dot, true, 2.0},
        {"1e400", M::Dot, true, HUGE_VAL},
        {"-1e400", M::Dot, true, -HUGE_VAL},
        {"1e-400", M::Dot, true, 0.0},
        {"1" + std::string(400, '0'), M::Dot, true, HUGE_VAL},
        {"0." + std::string(400, '0') + "1", M::Dot, true, 0.0},
        // exponents at the long long limits: the sum with the digit count must not wrap
        {"21019e9223372036854775807", M::Dot, true, HUGE_VAL},
        {"-21019e9223372036854775807", M::Dot, true, -HUGE_VAL},
        {"0.001e9223372036854775807", M::Dot, true, HUGE_VAL},
        {"21019e-9223372036854775808", M::Dot, true, 0.0},
        {"0.001e-9223372036854775808", M::Dot, true, 0.0},
        {"5e+99999999999999999999999", M::Dot, true, HUGE_VAL},
        {"1,5e9223372036854775807", M::DotOrComma, true, HUGE_VAL},
        {"inf", M::Dot, false, 0.0},
        {"nan", M::Dot, false, 0.0},
        {"0x1F", M::Dot, true, 0.0},
        {"+-5", M::Dot, false, 0.0},
        {".", M::Dot, false, 0.0},
    };
    for (const Case& c : cases) {
        const LeadingDecimal n = ReadLeadingDecimal(c.text, c.mark);
        // The message shows 20 characters so that the texts of 400 digits do not flood the output.
        EXPECT_EQ(n.read, c.read) << c.text.substr(0, 20);
        EXPECT_EQ(n.value, c.value) << c.text.substr(0, 20);
    }
}

// Each step multiplies by the radix and adds the character's digit, with letters counted as code
// minus 55: 'F' is 70 - 55 = 15, so "FF" gives 15 * 16 + 15 = 255. Nothing is refused, so a
// character outside the radix still adds its number.
TEST(NumberParseTest, LenientRadixCountsEveryCharacter) {
    EXPECT_EQ(RadixDigitsValue("FF", 16), 255u);
    EXPECT_EQ(RadixDigitsValue("1Z", 36), 71u);
    EXPECT_EQ(RadixDigitsValue("", 16), 0u);
    EXPECT_EQ(RadixDigitsValue("ff", 16), 16u * 47 + 47); // 'f' counts 102 - 55
    // 32 - 55 is taken in unsigned 64-bit arithmetic and gives 2^64 - 23; with true as second
    // argument a blank counts as 0.
    EXPECT_EQ(RadixDigitValue(U' '), std::uint64_t(32) - 55u); // wraps
    EXPECT_EQ(RadixDigitValue(U' ', true), 0u);
    EXPECT_EQ(RadixDigitValue(U'\u00C4'), 0xC4u - 55u);
}

} // namespace
