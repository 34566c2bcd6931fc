/*
 * Drives two thermostat panels and the shutter panel as real widgets and compares their texts,
 * pixels and sizes with fixed expectations. Values go in through setValues or setLevels, and the
 * result is read from the text getters or from an image grabbed from the widget. The tests call
 * testApp() before they build a widget, because Qt widgets need an application object. Pixel
 * positions are taken from glassRect(), so they follow the size given by resize.
 */
#include "controls/ShutterPanel.h"
#include "controls/StoredColor.h"
#include "controls/ThermostatPanels.h"
#include "testsupport/qt/WidgetTestSupport.h"

#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

TEST(ThermostatPanels, RoomTexts) {
    testApp();
    struct Case { int code; double sp, act; int hum, vent; const char *spText, *actText, *third; };
    // The rows sit around the limits: a humidity of 0 or 100 and a valve position of -1 give
    // dashes, code 10060 turns from "aus" to "an" between 19.9 and 20, and code 4711 leaves all
    // three texts empty.
    const Case cases[] = {
        {10010, 5, 0, 0, -1, "Off", "------", "------"},
        {10010, 31, 21.54, 55, -1, "On", "21,5 \u00B0C", "55 %"},
        {10010, 21.5, 22.4, 100, -1, "21,5 \u00B0C", "22,4 \u00B0C", "------"},
        {10016, 20, 20, 0, 7, "20,0 \u00B0C", "20,0 \u00B0C", "V 07"},
        {10016, 20, 20, 0, -1, "20,0 \u00B0C", "20,0 \u00B0C", "------"},
        {10060, 20, 0, 0, -1, "an", "", ""},
        {10060, 19.9, 0, 0, -1, "aus", "", ""},
        {4711, 20, 20, 40, 5, "", "", ""},
    };
    for (const Case& c : cases) {
        RoomThermostatPanel p;
        RoomThermostatPanel::Setup setup;
        setup.devCode = c.code;
        p.setup(setup);
        RoomThermostatValues values;
        values.setPoint = c.sp;
        values.actTemperature = c.act;
        values.actHumidity = c.hum;
        values.ventilPos = c.vent;
        p.setValues(values);
        EXPECT_EQ(p.setPointText(), QString::fromUtf8(c.spText)) << c.code << " " << c.sp;
        EXPECT_EQ(p.actualText(), QString::fromUtf8(c.actText)) << c.code;
        EXPECT_EQ(p.thirdText(), QString::fromUtf8(c.third)) << c.code;
    }
    // 1234.5 loses its units digit as well as its decimal, and the tie -3.25 goes away from zero,
    // where rounding half to even would give -3,2.
    EXPECT_EQ(FormatOneDecimal(1234.5), QStringLiteral("1.230,0"));
    EXPECT_EQ(FormatOneDecimal(-3.25), QStringLiteral("-3,3"));
}

TEST(ThermostatPanels, RadiatorTextsAndModeBox) {
    testApp();
    FhtThermostatPanel p;
    p.resize(220, 60);
    struct Case { double sp; const char* text; };
    for (const Case c : {Case{5.5, "Off"}, Case{30.5, "On"}, Case{0, "---.--"}, Case{21.0, "21,0"}}) {
        FhtValues values;
        values.setPoint = c.sp;
        p.setValues(values);
        EXPECT_EQ(p.setPointText(), QString::fromUtf8(c.text));
    }
    // Starting from the panel's own values keeps the last set point, 21.0, so only the mode
    // changes below.
    FhtValues values = p.values();
    values.modus = 3;
    // With modus 3 the high byte counts steps of ten minutes: 57 * 10 = 570 minutes, which is
    // 09:30.
    values.koffer = static_cast<std::int16_t>(57 << 8);
    p.setValues(values);
    EXPECT_EQ(p.modeText(), QStringLiteral("09:30"));
    values.modus = 2;
    // With modus 2 both bytes count: 24 from the high one and 12 from the low one, joined by a
    // dot.
    values.koffer = static_cast<std::int16_t>((24 << 8) | 12);
    p.setValues(values);
    EXPECT_EQ(p.modeText(), QStringLiteral("24.12"));
    const QImage limited = grabImage(p);
    EXPECT_GT(countColour(limited, QColor(0, 255, 0)), 20);
    values.modus = 0;
    p.setValues(values);
    EXPECT_EQ(p.modeText(), QStringLiteral("Auto"));
    EXPECT_EQ(countColour(grabImage(p), QColor(0, 255, 0)), 0);
}

namespace {

// Looks at one pixel per row, one column inside the left side of the glass, so the result is the
// height of the silver part in that column.
int silverRows(ShutterPanel& s) {
    const QImage img = grabImage(s);
    const QRect g = s.glassRect();
    int rows = 0;
    for (int y = g.top(); y <= g.bottom(); ++y)
        if (pixel(img, g.left() + 1, y) == StoredColorToQColor(stored::clSilver)) ++rows;
    return rows;
}

} // namespace

TEST(ShutterPanel, ShareOfTheGlassIsSilver) {
    testApp();
    ShutterPanel s;
    s.resize(200, 80);
    s.setup({});
    const int glass = s.glassRect().height();
    // The level is the open share: 100 leaves no silver and 0 fills the glass.
    s.setLevels(100, -1);
    EXPECT_EQ(silverRows(s), 0);
    s.setLevels(0, -1);
    EXPECT_EQ(silverRows(s), glass);
    s.setLevels(50, -1);
    EXPECT_NEAR(silverRows(s), glass / 2, 1);
}

TEST(ShutterPanel, SlatsOverTheClosedPart) {
    testApp();
    ShutterPanel s;
    s.resize(200, 120);
    s.setup({});
    s.setLevels(25, 50);
    const QImage img = grabImage(s);
    const QRect g = s.glassRect();
    // A level of 25 closes 75 percent from the top, so a glass 80 rows high would have its edge 60
    // rows down. Dividing by 100.0 keeps the fraction for the rounding.
    const int edge = g.top() + RoundHalfEven(75 * g.height() / 100.0);
    const int x = g.left() + 10;
    int whiteInShutter = 0;
    for (int y = g.top() + 2; y < edge - 2; ++y)
        if (pixel(img, x, y) == QColor(Qt::white)) ++whiteInShutter;
    EXPECT_GT(whiteInShutter, 3);
    EXPECT_EQ(pixel(img, x, edge), QColor(Qt::black)); // lower-edge line
    EXPECT_EQ(s.levelText(), QStringLiteral("25 %     Lam:50 %"));
    s.setLevels(25, 0);
    EXPECT_NE(pixel(grabImage(s), x, edge), QColor(Qt::black));
}

TEST(ShutterPanel, InputPanelGrowsTheControlAndOkReports) {
    testApp();
    ShutterPanel s;
    s.show();
    s.resize(120, 60);
    // The start value -5 differs from -1, which the handler may really report for missing slats.
    int reports = 0, lastLevel = -5, lastSlats = -5;
    s.setInputHandler([&](ShutterPanel&, int level, int slats) {
        ++reports;
        lastLevel = level;
        lastSlats = slats;
    });
    QTest::mouseClick(&s, Qt::LeftButton);
    EXPECT_EQ(s.size(), QSize(200, 80));
    s.levelInput()->setValue(30);
    s.pressOk();
    EXPECT_EQ(s.size(), QSize(120, 60));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(lastLevel, 30);
    EXPECT_EQ(lastSlats, -1); // no slats stays without slats
    QTest::mouseClick(&s, Qt::LeftButton);
    s.levelInput()->setValue(90);
    s.pressCancel();
    // The 90 typed before the cancel is dropped, and the level accepted earlier stays.
    EXPECT_EQ(s.level(), 30);
    EXPECT_EQ(s.size(), QSize(120, 60));

    ShutterPanel locked;
    locked.setInputAllowed(false);
    QTest::mouseClick(&locked, Qt::LeftButton);
    EXPECT_EQ(locked.inputPanel(), nullptr);
}
