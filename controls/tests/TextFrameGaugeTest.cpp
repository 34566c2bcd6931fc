/*
 * Checks the bar gauge and the text frame by painting them and looking for known colours, and the
 * rounding and colour helpers by their plain results. Bar positions are worked out from the
 * gauge's own d() and barTop(), so the tests follow changes of the frame. Values such as -99999999
 * mean that there is no value: they must leave the bar empty and show dashes.
 */
#include "controls/BarGauge.h"
#include "controls/StoredColor.h"
#include "controls/TextFrame.h"
#include "testsupport/qt/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Same colour as the stored::clLime given to the bar. The pixel counts rely on nothing else in the
// gauge being painted in it.
const QColor kLime(0, 255, 0);

// Rightmost outline pixel of the bar on the middle row of the bar area.
int barRightEnd(BarGauge& g) {
    const QImage img = grabImage(g);
    const int y = (g.barTop() + g.height() - g.d()) / 2 + 1;
    // Searches from the right and returns the column just behind the last lime pixel, or -1 when
    // the row has none.
    for (int x = g.width() - 1; x >= 0; --x)
        if (pixel(img, x, y) == kLime) return x + 1;
    return -1;
}

struct GaugeFixture {
    // Members are initialised in the order they are declared, so the application exists before the
    // gauge is built. Swapping the two would create a widget without an application.
    QApplication& app = testApp();
    BarGauge g;
    GaugeFixture(int min, int max) {
        g.resize(200, 60);
        BarGauge::Setup s;
        s.minValue = min;
        s.maxValue = max;
        s.barColor = stored::clLime;
        s.kind = ' ';
        g.setup(s);
    }
};

} // namespace

TEST(BarGauge, ClippedBarOvershootsTheScaleByTwoPixels) {
    GaugeFixture f(0, 100);
    f.g.setValue(100);
    const int atMax = barRightEnd(f.g);
    f.g.setValue(150);
    EXPECT_EQ(barRightEnd(f.g), atMax + 2);
    // The scale leaves d + 2 free on each side. If d is 3, the sum is 5 + 190 - 1 = 194, and the
    // clipped bar ends at 196.
    EXPECT_EQ(atMax, f.g.d() + 2 + (200 - 2 * (f.g.d() + 2)) - 1); // outline inside the scale end
}

TEST(BarGauge, EmptyBars) {
    struct Case { int min, max; double value; };
    // Below the minimum, no value, a scale of zero length, and a value exactly at the minimum:
    // none of them may leave a single bar pixel.
    for (const Case c : {Case{0, 100, -5}, Case{0, 100, -99999999}, Case{50, 50, 40}, Case{0, 100, 0}}) {
        GaugeFixture f(c.min, c.max);
        f.g.setValue(c.value);
        EXPECT_EQ(countColour(grabImage(f.g), kLime), 0) << c.min << ".." << c.max << " value " << c.value;
    }
}

TEST(BarGauge, NegativeValueRunsLeftFromTheZeroLine) {
    GaugeFixture f(-50, 50);
    f.g.setValue(-25);
    const QImage img = grabImage(f.g);
    const int len = 200 - 2 * (f.g.d() + 2);
    // Zero lies in the middle of a scale from -50 to 50, and -25 reaches a quarter of the length
    // to its left. If d is 3, the length is 190, zero is at column 100 and the bar's left end near
    // 53, so the last check reads column 55, just inside it.
    const int zx = f.g.d() + 2 + len / 2;
    const int midY = (f.g.barTop() + f.g.height() - f.g.d()) / 2 + 1;
    EXPECT_EQ(pixel(img, zx, f.g.barTop() + 1), QColor(Qt::black)); // zero line
    EXPECT_GT(countColour(img, kLime, QRect(0, 0, zx, 60)), 0);
    EXPECT_EQ(countColour(img, kLime, QRect(zx + 1, 0, 200 - zx - 1, 60)), 0);
    EXPECT_EQ(pixel(img, zx - len / 4 + 2, midY), kLime);
}

TEST(BarGauge, VerticalBarGrowsUpwards) {
    GaugeFixture f(0, 100);
    f.g.resize(60, 200);
    // Changes only the direction in a copy of the current setup, which keeps the range and colour
    // from the fixture.
    BarGauge::Setup vertical = f.g.setup();
    vertical.direction = 1;
    f.g.setup(vertical);
    f.g.setValue(50);
    const QImage img = grabImage(f.g);
    // Half the value fills about the lower half. The rows from 90 to 109 are left out, because the
    // exact end depends on the frame.
    EXPECT_GT(countColour(img, kLime, QRect(0, 110, 60, 80)), 0);
    EXPECT_EQ(countColour(img, kLime, QRect(0, 0, 60, 90)), 0);
}

TEST(BarGauge, ValueTexts) {
    testApp();
    struct Case { char kind; int max; double value; const char* text; };
    // 'P' shows the share of the maximum, 50 of 200 being 25 %, and gives dashes for a maximum of
    // 0. 'W' uses the set decimals with a comma. 'N' shows a whole number, 42 for 42.5 where
    // rounding half up would give 43.
    const Case cases[] = {
        {'P', 200, 50, " 25 % "},        {'W', 100, 21.54, " 21,5 "},  {'N', 100, 42.5, " 42 "},
        {'W', 100, -99999999, "----"},   {'P', 0, 50, "----"},         {' ', 100, 5, ""},
    };
    for (const Case& c : cases) {
        BarGauge g;
        BarGauge::Setup s;
        s.kind = c.kind;
        s.maxValue = c.max;
        s.decimals = 1;
        g.setup(s);
        g.setValue(c.value);
        EXPECT_EQ(g.valueText(), QString::fromUtf8(c.text)) << c.kind << " " << c.value;
    }
}

TEST(BarGauge, SelectionFrameIsRed) {
    GaugeFixture f(0, 100);
    EXPECT_EQ(countColour(grabImage(f.g), QColor(Qt::red)), 0);
    f.g.setSelected(true);
    const QImage img = grabImage(f.g);
    EXPECT_GT(countColour(img, QColor(Qt::red), QRect(2, 2, 196, 2)), 20);
    // The row has 196 pixels, so a solid line would reach 196; fewer than 190 proves that there
    // are gaps.
    EXPECT_LT(countColour(img, QColor(Qt::red), QRect(2, 2, 196, 1)), 190); // dotted
}

TEST(TextFrame, BottomTextForms) {
    testApp();
    TextFrame t;
    t.setBottomText(QStringLiteral("-99999999,0"));
    EXPECT_EQ(t.bottomText(), QStringLiteral("---"));
    EXPECT_FALSE(t.multiLine());
    // Both "<<" and the character with code 7 start a new line.
    t.setBottomText(QStringLiteral("a<<b") + QChar(7) + QStringLiteral("c"));
    EXPECT_EQ(t.shownLines(), (QStringList{"a", "b", "c"}));
    // A row count of 1 still shows two of the three lines, so it is not simply the number of
    // lines.
    t.setRowCount(1);
    EXPECT_EQ(t.shownLines(), (QStringList{"a", "b"}));
}

TEST(TextFrame, WrappedLinesRunOnIntoTheNext) {
    testApp();
    TextFrame t;
    t.setRowLength(5);
    t.setBottomText(QStringLiteral("x<<abcdefghijkl"));
    EXPECT_EQ(t.shownLines(), (QStringList{"x", "abcde", "fghij", "kl"}));
    // The 12 letters are cut into 5, 5 and 2. The text after "<<" joins the remaining "kl" instead
    // of starting its own line, unlike the short first line "x" above.
    t.setBottomText(QStringLiteral("abcdefghijkl<<xy"));
    EXPECT_EQ(t.shownLines(), (QStringList{"abcde", "fghij", "klxy"}));
}

TEST(TextFrame, SingleLineValueSitsInTheLowerHalf) {
    testApp();
    TextFrame t;
    t.resize(120, 60);
    t.setTopText(QStringLiteral("Head"));
    t.setBottomText(QStringLiteral("WWW"));
    const QImage img = grabImage(t);
    EXPECT_EQ(pixel(img, 60, 30), StoredColorToQColor(stored::clGray)); // separator at height div 2
    // The rectangles stop short of the separator in row 30, so each count sees only its own text.
    EXPECT_GT(countColour(img, QColor(Qt::black), QRect(10, 31, 100, 25)), 10);
    EXPECT_GT(countColour(img, QColor(Qt::black), QRect(10, 2, 100, 27)), 5);
}

TEST(PanelBase, RoundingAndColours) {
    // A half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; std::round would give 3
    // and 4.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
    EXPECT_EQ(StoredColorToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(StoredColorToQColor(stored::clBtnFace), QColor(0xD4, 0xD0, 0xC8));
    EXPECT_EQ(StoredColorToQColor(stored::clWindow), QColor(Qt::white));
    // A stored colour keeps red in the lowest byte, so 1, 2, 3 becomes 0x030201, the reverse of
    // the usual RGB notation.
    EXPECT_EQ(QColorToStoredColor(QColor(1, 2, 3)), 0x030201);
}

TEST(BarGauge, AutoSizeFitsTheValueFontToTheFrame) {
    testApp();
    struct Case { const char* header; int minSize, maxSize; };
    // The short header must give exactly 20. The long one has to push the value font below that
    // but not under 5; the range allows for fonts that differ between machines.
    for (const Case c : {Case{"Pegel", 20, 20}, Case{"Ein sehr langer Kopftext fuer diesen schmalen Balken", 5, 19}}) {
        BarGauge g;
        g.resize(200, 100);
        BarGauge::Setup s;
        s.header = QString::fromUtf8(c.header);
        s.autoSize = true;
        g.setup(s);
        EXPECT_GE(g.valueFont().size, c.minSize) << c.header;
        EXPECT_LE(g.valueFont().size, c.maxSize) << c.header;
        EXPECT_EQ(g.valueFont().style, 0);
    }
}
