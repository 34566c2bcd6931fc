// The widgets of the display control kinds: every kind builds its control for
// placing (the view editor) and for showing (the client, with and without a
// representation).
#include "controls/ControlWidgets.h"
#include "controls/ImageWidget.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <set>

TEST(ControlWidgets, EveryKindBuildsForPlacingAndForShowing) {
    std::set<QChar> letters;
    for (const ControlKindFacts& row : ControlKindFactsTable()) {
        ASSERT_NE(ControlWidgetsOf(row.letter), nullptr) << row.what;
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
        letters.insert(row.letter);
    }
    // no widget row without its facts
    for (const ControlWidgetRow& row : ControlWidgetRows()) EXPECT_TRUE(letters.count(row.letter)) << row.letter.toLatin1();
    EXPECT_EQ(BuildControl(u'M', ControlSetup{}, nullptr).widget, nullptr);
}
