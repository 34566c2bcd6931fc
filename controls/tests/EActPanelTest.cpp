// The device picture panel's shape buttons: presses by ticks, blinking, hiding,
// look-up by id and indexes out of range.
#include "controls/EActPanel.h"
#include "controls/tests/ShapeButtonTestAccess.h"
#include "testsupport/qt/WidgetTestSupport.h"
#include "testsupport/qt/WritePicture.h"

#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A panel with id 7 and four shapes in a row, their left edges at 10, 55, 100 and 145. The member
// order matters: the application must exist before a widget is built, and the spy needs the
// finished panel.
struct Panel {
    QApplication& app = testApp();
    TEActPanel panel;
    QSignalSpy spy{&panel, &TEActPanel::ShapeButton};
    Panel() {
        panel.resize(200, 120);
        panel.setPanelID(7);
        for (int i = 0; i < 4; ++i) {
            TShapeBtnRec rec;
            // An id of 0 asks the panel to use the index instead. The last shape names its id
            // itself, and as that is 3 too, ids and indexes agree throughout.
            rec.ShapeID = i == 3 ? 3 : 0;
            rec.Left = 10 + 45 * i;
            rec.Top = 40;
            rec.Width = 35;
            rec.Height = 35;
            rec.ShapeType = i % 2 ? ShapeKind::Circle : ShapeKind::RoundRect;
            panel.AddShape(rec);
        }
    }
    // Lists the second signal argument of each report, the shape number, and checks on the way
    // that the first is the panel's id.
    std::vector<int> reports() const {
        std::vector<int> out;
        for (const auto& args : spy) {
            EXPECT_EQ(args.at(0).toInt(), 7);
            out.push_back(args.at(1).toInt());
        }
        return out;
    }
};

TEST(EActPanel, ShapesWithoutIdTakeTheirIndex) {
    Panel p;
    EXPECT_EQ(p.panel.ShapeCount(), 4);
    EXPECT_EQ(p.panel.shapeId(2), 2);
    EXPECT_EQ(p.panel.shapeId(3), 3);
    EXPECT_EQ(p.panel.indexOfId(3), 3);
}

TEST(EActPanel, PressesCountAsLongAfterMoreThanTenTicks) {
    // The limit lies between 10 and 11 ticks: after 10 shape 3 still reports 3, after 11 it
    // reports 3 + 1000 = 1003.
    struct Row {
        int ticks;
        int reported;
        bool longColourBeforeRelease;
    } rows[] = {{0, 3, false}, {3, 3, false}, {10, 3, false}, {11, 1003, true}, {20, 1003, true}};
    for (const Row& r : rows) {
        // A fresh panel for each row, as the spy collects reports over its whole life and each row
        // expects exactly one.
        Panel p;
        const TShapeBtnRec defaults;
        p.panel.pressShape(3);
        EXPECT_EQ(ShapeButtonTestAccess::fill(*p.panel.shape(3)), defaults.ColorPressed);
        EXPECT_EQ(ShapeButtonTestAccess::penWidth(*p.panel.shape(3)), defaults.PenWidth + 1);
        // Ticks are called by hand, so the length of a press does not depend on real time.
        for (int i = 0; i < r.ticks; ++i)
            p.panel.tick();
        // The long-press colour must appear while the shape is still held, so the user can see
        // when to let go.
        EXPECT_EQ(ShapeButtonTestAccess::fill(*p.panel.shape(3)) == defaults.ColorLongPressed, r.longColourBeforeRelease)
            << r.ticks;
        p.panel.releaseShape(3);
        EXPECT_EQ(p.reports(), std::vector<int>{r.reported}) << r.ticks;
        EXPECT_EQ(ShapeButtonTestAccess::fill(*p.panel.shape(3)), defaults.Color);
        EXPECT_EQ(ShapeButtonTestAccess::penWidth(*p.panel.shape(3)), defaults.PenWidth);
    }
}

TEST(EActPanel, AMouseClickOnAShapeReportsIt) {
    Panel p;
    p.panel.show();
    // The point is in the shape's own coordinates, the middle of its 35 x 35 area, which also lies
    // inside a circle. No tick falls between press and release, so the plain number 1 is reported.
    QTest::mouseClick(p.panel.shape(1), Qt::LeftButton, {}, QPoint(17, 17));
    EXPECT_EQ(p.reports(), std::vector<int>{1});
    p.panel.tick(); // the next tick finds nothing to do
    EXPECT_FALSE(p.panel.timerRunning());
}

TEST(EActPanel, BlinkingShowsTheMarkForItsTicksAlsoWhenShapesAreHidden) {
    Panel p;
    p.panel.show();
    p.panel.HideShapeBtns();
    EXPECT_FALSE(p.panel.shape(0)->isVisible());
    const TShapeBtnRec defaults;
    // Of the five ticks the first four leave the mark on. The fifth removes it and hides the shape
    // again, since the shapes were hidden before. The timer stops only on a sixth tick that finds
    // no work.
    p.panel.BlinkShapeBtn(0, 5);
    EXPECT_TRUE(p.panel.timerRunning());
    for (int i = 0; i < 4; ++i) {
        p.panel.tick();
        EXPECT_TRUE(p.panel.shape(0)->isVisible()) << i;
        EXPECT_EQ(ShapeButtonTestAccess::fill(*p.panel.shape(0)), defaults.ColorAct);
    }
    p.panel.tick();
    EXPECT_FALSE(p.panel.shape(0)->isVisible());
    EXPECT_EQ(ShapeButtonTestAccess::fill(*p.panel.shape(0)), defaults.Color);
    p.panel.tick(); // nothing left to do: the timer stops
    EXPECT_FALSE(p.panel.timerRunning());
    p.panel.ShowShapeBtns();
    EXPECT_TRUE(p.panel.shape(0)->isVisible());
}

TEST(EActPanel, UnknownIdsAndBadIndexesChangeNothing) {
    Panel p;
    // Four shapes make 0 to 3 the valid indexes. The calls try values below, just above and far
    // above that range, and an id no shape has.
    p.panel.SetShapeBtnID(99);
    p.panel.BlinkShapeBtnID(99, 3);
    p.panel.SetShapeBtn(-1);
    p.panel.SetShapeBtn(4);
    p.panel.ResetShapeBtn(17);
    p.panel.SetShapeBtnColor(4, 0x123456);
    p.panel.ActivateShapeBtn(-3, false);
    p.panel.pressShape(9);
    p.panel.releaseShape(9);
    // Compared with a default record, because the shapes were added with default colours.
    const TShapeBtnRec defaults;
    for (int i = 0; i < p.panel.ShapeCount(); ++i) {
        EXPECT_EQ(ShapeButtonTestAccess::fill(*p.panel.shape(i)), defaults.Color);
        EXPECT_TRUE(p.panel.shape(i)->isEnabled());
    }
    EXPECT_TRUE(p.reports().empty());
    EXPECT_FALSE(p.panel.timerRunning());
    EXPECT_EQ(p.panel.shape(4), nullptr);

    // The same kinds of call with known ids do take effect, which shows that the silence above
    // comes from the bad ids and indexes.
    p.panel.SetShapeBtnID(3);
    EXPECT_EQ(ShapeButtonTestAccess::fill(*p.panel.shape(3)), defaults.ColorAct);
    p.panel.SetShapeBtnColorID(2, 0x123456);
    EXPECT_EQ(ShapeButtonTestAccess::fill(*p.panel.shape(2)), 0x123456);
    p.panel.ResetShapeBtnID(3);
    EXPECT_EQ(ShapeButtonTestAccess::fill(*p.panel.shape(3)), defaults.Color);
    p.panel.ActivateShapeBtnID(1, false);
    EXPECT_FALSE(p.panel.shape(1)->isEnabled());
}

TEST(EActPanel, ClearOutlinesShowWhileMarked) {
    Panel p;
    TShapeBtnRec rec;
    rec.PenStyle = ShapePen::Clear;
    rec.PenMode = PenModeNop;
    // Added after the four shapes of the fixture, so the index is taken from the return value.
    const int i = p.panel.AddShape(rec);
    // Marking replaces both the pen style and the pen mode. Resetting has to bring back the
    // shape's own values, so they must survive the mark.
    p.panel.SetShapeBtn(i);
    EXPECT_EQ(ShapeButtonTestAccess::pen(*p.panel.shape(i)), ShapePen::Solid);
    EXPECT_EQ(ShapeButtonTestAccess::penMode(*p.panel.shape(i)), PenModeCopy);
    p.panel.ResetShapeBtn(i);
    EXPECT_EQ(ShapeButtonTestAccess::pen(*p.panel.shape(i)), ShapePen::Clear);
    EXPECT_EQ(ShapeButtonTestAccess::penMode(*p.panel.shape(i)), PenModeNop);
}

TEST(EActPanel, ANewPictureKeepsTheShapesOnTop) {
    Panel p;
    QImage front(200, 120, QImage::Format_RGB32);
    front.fill(QColor(90, 90, 100));
    QPainter painter(&front);
    painter.fillRect(QRect(0, 0, 200, 20), QColor(0, 0, 255)); // blue: transparent
    // Painting has to end before the image is handed on, as a QImage should not be copied while a
    // painter is active on it.
    painter.end();
    p.panel.setBgColor(0xE0E0E0);
    p.panel.setBitmap(front);
    p.panel.SetShapeBtn(1);
    p.panel.BlinkShapeBtn(2, 5);
    // Set a second time while shape 1 is marked and shape 2 blinks, so the picture is replaced
    // with shapes in use.
    p.panel.setBitmap(front);
    p.panel.show();
    EXPECT_TRUE(p.panel.hasPicture());
    // The point is the middle of shape 0, which covers x 10 to 44 and y 40 to 74. childAt gives
    // the topmost child, so a picture lying above the shapes would be found instead.
    EXPECT_EQ(p.panel.childAt(QPoint(27, 57)), p.panel.shape(0));
    EXPECT_TRUE(WritePicture(p.panel, QStringLiteral("shots/controls"), QStringLiteral("device-picture-panel")));
    p.panel.DeleteBitMap();
    EXPECT_FALSE(p.panel.hasPicture());
}

} // namespace
