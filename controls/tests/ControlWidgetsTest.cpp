// The table of display control kinds: every row builds its control for placing (the
// view editor) and for showing (the client, with and without a representation), and
// the defaults and frame pages map back to the kinds.
#include "controls/ControlWidgets.h"
#include "controls/ImageWidget.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <set>

TEST(ControlKinds, EveryKindBuildsForPlacingAndForShowing) {
    std::set<QChar> letters;
    for (const ControlKindRow& row : ControlKinds()) {
        EXPECT_TRUE(letters.insert(row.letter).second) << row.what;
        for (const bool placing : {true, false})
            for (const bool withForm : {true, false}) {
                if (placing && !withForm) continue; // the editor always has its representation
                QWidget parent;
                ControlSetup s;
                s.placing = placing;
                if (placing) s.bounds = QRect(5, 6, 120, 80);
                if (withForm) s.form = ControlForm{};
                s.descr = QStringLiteral("Kopf");
                s.name = QStringLiteral("Obj");
                s.maxVal = 100;
                bool loaded = false;
                s.loadPicture = [&loaded](ImageWidget&) { loaded = true; };
                BuiltControl built = BuildControl(row.letter, s, &parent);
                ASSERT_NE(built.widget, nullptr) << row.what;
                EXPECT_EQ(built.widget->parentWidget(), &parent) << row.what;
                // placed at once, or the setup waits for the caller's place
                if (placing) {
                    EXPECT_EQ(built.widget->geometry(), QRect(5, 6, 120, 80)) << row.what;
                    EXPECT_FALSE(built.placed) << row.what;
                } else if (built.placed) {
                    built.widget->setGeometry(0, 0, 120, 80);
                    built.placed();
                }
                EXPECT_EQ(loaded, row.letter == u'I') << row.what;
                EXPECT_EQ(built.widget->toolTip().isEmpty(), !placing || row.placingTip == PlacingTip::Never) << row.what;
            }
        if (row.frameKind >= 0) {
            EXPECT_EQ(FrameKindLetter(row.frameKind), row.letter) << row.what;
        }
    }
    EXPECT_EQ(FrameKindLetter(8), QChar(u'X'));
    EXPECT_TRUE(FrameKindLetter(9).isNull());
    EXPECT_EQ(BuildControl(u'M', ControlSetup{}, nullptr).widget, nullptr);
}

TEST(ControlLetter, DefaultsKindAndEditableLetters) {
    EXPECT_EQ(DefaultsLetter(u'C'), QChar(u'Q'));
    EXPECT_EQ(DefaultsLetter(u'Y'), QChar(u'X'));
    EXPECT_EQ(DefaultsLetter(u'I'), QChar(u' '));
    EXPECT_EQ(DefaultsLetter(u'G'), QChar(u'G'));
    for (char c : QByteArray("BCDGIJPQRXY")) EXPECT_TRUE(IsViewControlLetter(QChar(c))) << c;
    EXPECT_FALSE(IsViewControlLetter(u' '));
    EXPECT_FALSE(IsViewControlLetter(u'M'));
}
