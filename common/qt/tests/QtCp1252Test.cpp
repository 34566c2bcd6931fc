#include "common/qt/QtCp1252.h"

#include <gtest/gtest.h>

TEST(QtCp1252, ConvertsBothWays) {
    EXPECT_EQ(fromCp1252("K\xFC" "che \x80"), QStringLiteral(u"K\u00fcche \u20ac"));
    EXPECT_EQ(toCp1252(QStringLiteral(u"Gr\u00fc\u00dfe \u20ac")), "Gr\xFC\xDF" "e \x80");
    EXPECT_EQ(toCp1252(QStringLiteral(u"\u4e2d")), "?");
}
