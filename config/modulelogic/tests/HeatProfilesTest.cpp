// The profile text "off/on;" x 7 read and written, and the offset choices.

#include "config/modulelogic/HeatProfiles.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace heatprofiles;

// The blank choice plus 61 steps of 0,1 make 62 entries. Index i stands for (i - 31) / 10: 46
// gives +1,5 and 25 gives -0,6. Zero has no sign, positive values carry a plus.
TEST(HeatProfiles, OffsetChoicesFromMinusThreeToPlusThree) {
    const QStringList comma = OffsetChoices(u',');
    ASSERT_EQ(comma.size(), 62);
    EXPECT_EQ(comma.front(), kNoValue);
    EXPECT_EQ(comma.at(1), QStringLiteral("-3,0"));
    EXPECT_EQ(comma.at(30), QStringLiteral("-0,1"));
    EXPECT_EQ(comma.at(31), QStringLiteral("0,0"));
    EXPECT_EQ(comma.at(32), QStringLiteral("+0,1"));
    EXPECT_EQ(comma.at(46), QStringLiteral("+1,5"));
    EXPECT_EQ(comma.back(), QStringLiteral("+3,0"));
    EXPECT_EQ(OffsetChoices(u'.').at(25), QStringLiteral("-0.6"));
}

// Index 2 is the third pair. Missing pairs are read as empty and written as "/;", so the output
// has seven pairs whatever the input; an eighth such as "o/p" is dropped.
TEST(HeatProfiles, ReadAndWrittenBack) {
    const struct {
        const char* text;
        const char* off3;
        const char* on3;
        const char* written;
    } cases[] = {
        {"", "", "", "/;/;/;/;/;/;/;"},
        {"/;/;-0,5/+0,2;", "-0,5", "+0,2", "/;/;-0,5/+0,2;/;/;/;/;"},
        {"-1,0/+1,0;/;+0,3/;/;/;/;/;", "+0,3", "", "-1,0/+1,0;/;+0,3/;/;/;/;/;"},
        {"a/b;c/d;e/f;g/h;i/j;k/l;m/n;o/p;", "e", "f", "a/b;c/d;e/f;g/h;i/j;k/l;m/n;"},
    };
    for (const auto& c : cases) {
        const Table table = Parse(QString::fromUtf8(c.text));
        EXPECT_EQ(table[2].off, QString::fromUtf8(c.off3)) << c.text;
        EXPECT_EQ(table[2].on, QString::fromUtf8(c.on3)) << c.text;
        EXPECT_EQ(Format(table), QString::fromUtf8(c.written)) << c.text;
    }
}

// kNoValue is for the selection list only and must not reach the stored text. The first and last
// rows check it on either side of the slash.
TEST(HeatProfiles, TheBlankChoiceIsWrittenEmpty) {
    Table table;
    table[0] = {kNoValue, QStringLiteral("+0,4")};
    table[6] = {QStringLiteral("-0,2"), kNoValue};
    EXPECT_EQ(Format(table), QStringLiteral("/+0,4;/;/;/;/;/;-0,2/;"));
}

} // namespace quintor
