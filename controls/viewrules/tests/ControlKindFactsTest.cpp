// The facts of the display control kinds: one row per letter, the frame pages and
// defaults kinds map back, and one rule for the bar colour.
#include "controls/viewrules/ControlKindFacts.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <set>

TEST(ControlKindFacts, OneRowPerLetterAndFramePagesMapBack) {
    std::set<QChar> letters;
    for (const ControlKindFacts& row : ControlKindFactsTable()) {
        EXPECT_TRUE(letters.insert(row.letter).second) << row.what;
        EXPECT_EQ(ControlKindFactsOf(row.letter), &row) << row.what;
        if (row.frameKind >= 0) {
            EXPECT_EQ(FrameKindLetter(row.frameKind), row.letter) << row.what;
        }
    }
    EXPECT_EQ(FrameKindLetter(8), QChar(u'X'));
    EXPECT_TRUE(FrameKindLetter(9).isNull());
    EXPECT_EQ(FrameKindOf(*ControlKindFactsOf(u'X'), 10016), 8); // a radiator's object
    EXPECT_EQ(FrameKindOf(*ControlKindFactsOf(u'X'), 10005), 7);

    EXPECT_EQ(DefaultsLetter(u'C'), QChar(u'Q'));
    EXPECT_EQ(DefaultsLetter(u'Y'), QChar(u'X'));
    EXPECT_EQ(DefaultsLetter(u'I'), QChar(u' '));
    EXPECT_EQ(DefaultsLetter(u'G'), QChar(u'G'));
    for (char c : QByteArray("BCDGIJPQRXY")) EXPECT_TRUE(IsViewControlLetter(QChar(c))) << c;
    EXPECT_FALSE(IsViewControlLetter(u' '));
    EXPECT_FALSE(IsViewControlLetter(u'M'));
    EXPECT_EQ(CopiedDefaults(u'M'), 0u);

    // A client's right click offers the time table on every kind but the gauge,
    // the shutter and the button.
    QByteArray noTimeTable;
    for (const ControlKindFacts& row : ControlKindFactsTable())
        if (!row.timeTableMenu) noTimeTable += row.letter.toLatin1();
    EXPECT_EQ(noTimeTable, "GJB");
}

// Every kind whose element kind keeps a bar colour copies it into a new
// representation and at its first placement; the text frame, the button and the
// picture have none. A kind copies what its defaults kind keeps.
TEST(ControlKindFacts, BarColourCopiedByEveryKindWhoseDefaultsKeepOne) {
    const QByteArray copying = "QCGRDXYJ";
    for (const ControlKindFacts& row : ControlKindFactsTable()) {
        const bool copies = (CopiedDefaults(row.letter) & DefaultsBarColor) != 0;
        EXPECT_EQ(copies, copying.contains(row.letter.toLatin1())) << row.what;
        if (row.defaultsLetter != u' ') {
            EXPECT_EQ(CopiedDefaults(row.letter), CopiedDefaults(row.defaultsLetter)) << row.what;
        }
    }
}
