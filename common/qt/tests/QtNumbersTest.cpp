/*
 * Checks how texts become whole numbers, decimals, hexadecimal values and ports. Each parser
 * returns an optional, so a refused text stays distinct from a real 0. Blanks around a number are
 * dropped, while any character that does not belong refuses the whole text, with no partial
 * result.
 */
#include "common/qt/QtNumbers.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// The no-break space and the em space count as blanks at the ends but not between digits. An
// exponent needs the third argument, and "inf" is refused even then.
TEST(QtNumbersTest, UnicodeBlanksGoAtTheBoundaryOtherCharactersRefuse) {
    EXPECT_EQ(ParseIntText(u"\u00A0 42\u2003"_s), 42);
    EXPECT_EQ(ParseIntText(u"4\u00A02"_s), std::nullopt);
    EXPECT_EQ(ParseIntText(u"\u0664\u0662"_s), std::nullopt); // digits of another script
    EXPECT_EQ(ParseIntText(u"2147483648"_s), std::nullopt);
    EXPECT_EQ(ParseIntegerText(u"2147483648"_s), 2147483648LL);
    EXPECT_EQ(ParseDecimalText(u"\u2003-1,5 "_s, DecimalMark::DotOrComma), -1.5);
    EXPECT_EQ(ParseDecimalText(u"1e3"_s, DecimalMark::DotOrComma), std::nullopt);
    EXPECT_EQ(ParseDecimalText(u"1e3"_s, DecimalMark::DotOrComma, true), 1000.0);
    EXPECT_EQ(ParseDecimalText(u"inf"_s, DecimalMark::DotOrComma, true), std::nullopt);
    EXPECT_EQ(ParseDecimalText(u"1\u20AC"_s, DecimalMark::DotOrComma), std::nullopt);
}

// The same digits may pass both ways: "4294967295" is the largest 32-bit value in decimal, but
// read as hexadecimal it needs more than 32 bits, hence the wider type. Hexadecimal takes neither
// a sign nor a "0x" prefix.
TEST(QtNumbersTest, UnsignedAndHexadecimalTexts) {
    const struct {
        QString text;
        std::optional<std::uint32_t> asUInt;
        std::optional<std::uint64_t> asHex;
    } cases[] = {
        {u" 4294967295 "_s, 4294967295u, 0x4294967295u},
        {u"4294967296"_s, std::nullopt, 0x4294967296u},
        {u"+7"_s, 7u, std::nullopt},
        {u"-1"_s, std::nullopt, std::nullopt},
        {u"0x1F"_s, std::nullopt, std::nullopt},
        {u"1F"_s, std::nullopt, 0x1Fu},
        {u"ff"_s, std::nullopt, 0xFFu},
        {u""_s, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseUIntText(c.text), c.asUInt) << c.text.toStdString();
        EXPECT_EQ(ParseHexText(c.text), c.asHex) << c.text.toStdString();
    }
}

// 0 is a valid port here. Values beyond 65535 are refused, not cut to 16 bits, where 70000 would
// turn into 4464.
TEST(QtNumbersTest, PortsAreWholeNumbersUpTo65535) {
    const struct {
        QString text;
        std::optional<std::uint16_t> port;
    } cases[] = {
        {u"2110"_s, 2110},          {u" 0 "_s, 0},
        {u"65535"_s, 65535},        {u"65536"_s, std::nullopt},
        {u"70000"_s, std::nullopt}, {u"-1"_s, std::nullopt},
        {u"21x0"_s, std::nullopt},  {u""_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePortText(c.text), c.port) << c.text.toStdString();
}

} // namespace
