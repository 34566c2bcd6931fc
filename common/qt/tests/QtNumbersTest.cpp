#include "common/qt/QtNumbers.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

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

} // namespace
