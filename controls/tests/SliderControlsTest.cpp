/*
 * Drives the slider, dimmer and colour light panels and checks when they report and with which
 * values. No test waits for a clock: tick() is called by hand, so a delay is a number of ticks,
 * and a handler collects the reports in a local vector. User moves go through slider actions and
 * program moves through the panel's setters, which the byUser flag tells apart. The dialog hooks
 * are global, so the tests that set them clear them again. Qt needs its application object before
 * the first widget, hence testApp() at the start of the tests.
 */
#include "controls/ClientColorDialogs.h"
#include "controls/ColorLightPanel.h"
#include "controls/DimmerPanel.h"
#include "controls/SliderPanel.h"
#include "controls/StoredColor.h"
#include "testsupport/qt/WidgetTestSupport.h"

#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Ticks until the next report arrives; -1 when none comes.
template <class Panel, class Reports>
int ticksUntilReport(Panel& p, const Reports& reports, int limit = 40) {
    // Only a change in the number of reports counts, so the vector need not be empty beforehand.
    // The result includes the reporting tick: 11 means that ten ticks passed in silence.
    const std::size_t before = reports.size();
    for (int i = 1; i <= limit; ++i) {
        p.tick();
        if (reports.size() != before) return i;
    }
    return -1;
}

// triggerAction emits actionTriggered as a key press on the slider would, which a plain setValue
// does not. Moves made this way are reported with byUser set.
void userStep(QSlider* s, int steps) {
    for (int i = 0; i < steps; ++i) s->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

} // namespace

TEST(SliderPanel, OneDelayedReportAfterTheLastUserMove) {
    testApp();
    SliderPanel p;
    std::vector<SliderReport> reports;
    p.setValueHandler([&](const SliderReport& r) { reports.push_back(r); });
    SliderPanel::Setup setup;
    setup.idxVal = 7;
    p.setup(setup);
    userStep(p.slider(), 3);
    // Five ticks are too few for a report. If the second move did not restart the delay, the
    // report would come on the sixth of the next ten ticks and the check for an empty vector would
    // fail.
    for (int i = 0; i < 5; ++i) p.tick();
    userStep(p.slider(), 2); // restarts the delay
    for (int i = 1; i <= 10; ++i) p.tick();
    EXPECT_TRUE(reports.empty());
    p.tick();
    // ASSERT stops the test here, because the next lines index the first report. Its value is 5
    // from 3 + 2 steps, and backIdx is the idxVal of the setup handed back unchanged.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].value, 5.0);
    EXPECT_EQ(reports[0].backIdx, 7);
    EXPECT_TRUE(reports[0].byUser);
    for (int i = 0; i < 30; ++i) p.tick();
    EXPECT_EQ(reports.size(), 1u);
}

TEST(SliderPanel, ProgramValuesReportAsNotMovedByTheUser) {
    testApp();
    SliderPanel p;
    std::vector<SliderReport> reports;
    p.setValueHandler([&](const SliderReport& r) { reports.push_back(r); });
    // A value set by the program is reported as well, after the same 11 ticks, only with byUser
    // false.
    p.setValue(40);
    for (int i = 0; i < 10; ++i) p.tick();
    EXPECT_TRUE(reports.empty());
    p.tick();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].byUser);
    EXPECT_EQ(reports[0].value, 40.0);
    // The slider has whole positions, so 40.2 lands on 40 again and starts no new delay.
    p.setValue(40.2); // same position
    EXPECT_FALSE(p.reportPending());
}

TEST(SliderPanel, ValueTextsAndScaling) {
    testApp();
    SliderPanel p;
    SliderPanel::Setup setup;
    setup.vk = 5;
    setup.nk = 1;
    p.setup(setup);
    // The lower limit has to be moved down first, or the values near -99 would be clipped to the
    // minimum.
    p.setMin(-200);
    struct Case { double v; const char* text; };
    // With vk 5 and nk 1 a number is padded to five characters with one decimal. -99 is shown as
    // dashes, and so is -98.96, which rounds to -99.0 at one decimal.
    for (const Case c : {Case{-99, "------ "}, Case{-98.96, "------ "}, Case{21.5, " 21.5"}, Case{7, "  7.0"}}) {
        p.setValue(c.v);
        EXPECT_EQ(p.valueTxt(), QString::fromUtf8(c.text)) << c.v;
    }
    p.setShowValue(false);
    // While the display is off the text is not rebuilt, so it still shows the 7 set before.
    p.setValue(3);
    EXPECT_EQ(p.valueTxt(), QStringLiteral("  7.0"));

    SliderPanel f;
    // A negative factor divides the unit into finer positions: with -10 a maximum of 100 becomes
    // 1000 positions, and position 215 reads as 21.5.
    f.setFaktor(-10);
    f.setMax(100);
    EXPECT_EQ(f.slider()->maximum(), 1000);
    f.slider()->setValue(215);
    EXPECT_DOUBLE_EQ(f.aktValue(), 21.5);
}

TEST(SliderPanel, NoReportWithoutHandler) {
    testApp();
    SliderPanel p;
    userStep(p.slider(), 2);
    // Twenty ticks are well past the delay of eleven. Without a handler the move must not stay
    // pending.
    for (int i = 0; i < 20; ++i) p.tick();
    EXPECT_FALSE(p.reportPending());
}

TEST(DimmerPanel, ButtonsReportAtOnceAndTheSliderMoveAfterTheDelay) {
    testApp();
    DimmerPanel d(nullptr, 1);
    std::vector<DimmerReport> reports;
    d.setDimmerHandler([&](const DimmerReport& r) { reports.push_back(r); });
    d.setColorTemp(3000);
    DimmerPanel::Setup setup;
    setup.idxVal = 4;
    d.setup(setup);
    d.setValue(40);
    // Lets the delayed report of setValue(40) arrive and then drops it, so that the counts below
    // belong to the button alone.
    for (int i = 0; i < 11; ++i) d.tick();
    reports.clear();
    d.onButton()->click();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].value, 100.0);
    EXPECT_EQ(reports[0].colorTemp, 3000);
    EXPECT_EQ(reports[0].backIdx, 4);
    // The click also moved the slider from 40 to 100, and that move starts the usual delay. One
    // click on a button therefore gives two reports, one at once and one 11 ticks later.
    EXPECT_EQ(ticksUntilReport(d, reports), 11);
    EXPECT_EQ(reports.size(), 2u);
    d.offButton()->click();
    EXPECT_EQ(reports.back().value, 0.0);
}

TEST(DimmerPanel, ModeZButtonsSetTheStateOnly) {
    testApp();
    DimmerPanel d(nullptr, 1);
    DimmerPanel::Setup setup;
    setup.mode = 'Z';
    d.setup(setup);
    std::vector<DimmerReport> reports;
    d.setDimmerHandler([&](const DimmerReport& r) { reports.push_back(r); });
    d.setValue(40);
    for (int i = 0; i < 11; ++i) d.tick();
    reports.clear();
    // In mode 'Z' the button changes only the state. The slider stays at 40, so no delayed report
    // follows the immediate one.
    d.clickOn();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].state, 1);
    EXPECT_EQ(reports[0].value, 40.0);
    EXPECT_FALSE(d.reportPending());
}

TEST(DimmerPanel, LampSymbol) {
    testApp();
    DimmerPanel toggle(nullptr, 3);
    DimmerPanel::Setup toggleSetup;
    toggleSetup.devCode = 1300;
    toggle.setup(toggleSetup);
    std::vector<DimmerReport> reports;
    toggle.setDimmerHandler([&](const DimmerReport& r) { reports.push_back(r); });
    toggle.clickShape();
    EXPECT_EQ(toggle.state(), 1);
    EXPECT_EQ(toggle.shape()->fillColor(), stored::clYellow);
    toggle.clickShape();
    EXPECT_EQ(toggle.state(), 0);
    // One report for each click, without a single tick in between.
    EXPECT_EQ(reports.size(), 2u);

    // Without the client's dialog a 1260 lamp reports its unchanged values.
    ColorLightDialogHook = nullptr;
    DimmerPanel warm(nullptr, 3);
    DimmerPanel::Setup warmSetup;
    warmSetup.devCode = 1260;
    warm.setup(warmSetup);
    warm.setColorTemp(2700);
    warm.setState(1);
    warm.setDimmerHandler([&](const DimmerReport& r) { reports.push_back(r); });
    warm.setValue(30);
    // The value 30 has its own delayed report; it is let through and cleared so that the click is
    // counted alone.
    for (int i = 0; i < 11; ++i) warm.tick();
    reports.clear();
    warm.clickShape();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].state, 1);
    EXPECT_EQ(reports[0].colorTemp, 2700);
    EXPECT_EQ(reports[0].value, 30.0);

    // The hook receives the lamp's values by reference, and returning true makes the panel take
    // over what was changed: state, brightness and colour temperature.
    ColorLightDialogHook = [](ColorLightValues& v) {
        EXPECT_EQ(v.devCode, 1260);
        v.state = 0;
        v.bright = 80;
        v.colorTemp = 5000;
        return true;
    };
    warm.clickShape();
    ColorLightDialogHook = nullptr;
    EXPECT_EQ(warm.state(), 0);
    EXPECT_EQ(warm.colorTemp(), 5000);
    EXPECT_EQ(warm.aktPos(), 80);
}

TEST(DimmerPanel, Layouts) {
    testApp();
    DimmerPanel bar(nullptr, 2);
    // Qt holds back the resize event of a hidden widget until it is shown, so the panel is shown
    // first for its layout to follow the resize.
    bar.show();
    bar.resize(200, 60);
    EXPECT_TRUE(bar.onButton()->isHidden());
    EXPECT_EQ(bar.slider()->maximum(), 200);
    EXPECT_EQ(bar.colorBar()->y(), bar.slider()->y() + bar.slider()->height());
    EXPECT_EQ(bar.colorBar()->height(), bar.slider()->height());
    const QImage spectrum = bar.colorBar()->picture();
    EXPECT_EQ(spectrum.size(), QSize(330, 22));
    // The hue runs once round the colour circle over the 330 columns. Column 0 is red, and column
    // 165 is half way, 180 degrees, which is cyan.
    EXPECT_EQ(QColor(spectrum.pixel(0, 10)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(spectrum.pixel(165, 10)), QColor(0, 255, 255));

    DimmerPanel low(nullptr, 1);
    low.setButtonTexts(QStringLiteral("an"), QStringLiteral("aus"));
    low.show();
    low.resize(200, 60);
    EXPECT_EQ(low.onButton()->text(), QStringLiteral("an"));
    // The same panel at half the height drops its button texts, although they are still set.
    low.resize(200, 30);
    EXPECT_TRUE(low.onButton()->text().isEmpty());

    // Kind 1 in mode 'Z' keeps the 'H' layout of the slider.
    DimmerPanel z(nullptr, 1);
    DimmerPanel::Setup zSetup;
    zSetup.mode = 'Z';
    z.setup(zSetup);
    z.show();
    z.resize(200, 60);
    EXPECT_EQ(z.slider()->x(), z.frameWidth() + 2);
}

TEST(ColorLightPanel, SymbolColours) {
    testApp();
    ColorLightPanel c;
    c.resize(220, 50);
    ColorLightPanel::Setup setup;
    setup.devCode = 1400;
    c.setup(setup);
    ColorLightPanel::Light light;
    light.state = 1;
    light.hue = 0;
    light.sat = 255;
    light.bright = 127;
    c.setLight(light);
    EXPECT_EQ(c.shape()->fillColor(), stored::clRed);
    const QImage on = grabImage(c);
    const QPoint centre = c.shape()->geometry().center();
    EXPECT_EQ(pixel(on, centre.x(), centre.y()), QColor(255, 0, 0));
    // With brightness 0 the symbol is painted grey, even though the lamp's state was set to 1.
    c.setValue(0);
    EXPECT_EQ(pixel(grabImage(c), centre.x(), centre.y()), StoredColorToQColor(stored::clMedGray));
    // Arguments are hue, lightness and saturation on a scale up to 240. Hue 80 is a third of the
    // circle, which is green, and lightness 120 with full saturation is the pure colour; lightness
    // 240 is white.
    EXPECT_EQ(ColorFromHls(80, 120, 240), stored::clLime);
    EXPECT_EQ(ColorFromHls(0, 240, 0), stored::clWhite);
}

TEST(ColorLightPanel, ReportsByTicksAndButtons) {
    testApp();
    ColorLightPanel c;
    std::vector<ColorLightReport> reports;
    c.setLightHandler([&](const ColorLightReport& r) { reports.push_back(r); });
    userStep(c.slider(), 9);
    // The colour light panel waits longer than the other two: 16 ticks instead of 11.
    EXPECT_EQ(ticksUntilReport(c, reports), 16);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].bright, 9);
    EXPECT_TRUE(reports[0].byUser);
    c.onButton()->click();
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back().state, 1);
}

TEST(ColorLightPanel, ClickOnTheSymbol) {
    testApp();
    SelectColor7Hook = nullptr;
    ColorLightDialogHook = nullptr;
    ColorLightPanel seven;
    ColorLightPanel::Setup sevenSetup;
    sevenSetup.devCode = 1410;
    seven.setup(sevenSetup);
    ColorLightPanel::Light sevenLight;
    sevenLight.state = 1;
    // For device code 1410 the hue is an index into a few fixed colours, not an angle: 4 is shown
    // as red and 6 as yellow.
    sevenLight.hue = 4;
    seven.setLight(sevenLight);
    EXPECT_EQ(seven.shape()->fillColor(), stored::clRed);
    std::vector<ColorLightReport> reports;
    seven.setLightHandler([&](const ColorLightReport& r) { reports.push_back(r); });
    seven.clickShape(); // no chooser: nothing
    EXPECT_TRUE(reports.empty());
    SelectColor7Hook = [](int& cur) {
        EXPECT_EQ(cur, 4);
        cur = 6;
        return true;
    };
    seven.clickShape();
    SelectColor7Hook = nullptr;
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].hue, 6);
    EXPECT_EQ(seven.shape()->fillColor(), stored::clYellow);

    ColorLightPanel lamp;
    ColorLightPanel::Setup lampSetup;
    lampSetup.devCode = 1400;
    lamp.setup(lampSetup);
    ColorLightPanel::Light lampLight;
    lampLight.hue = 1000;
    lampLight.sat = 50;
    lamp.setLight(lampLight);
    lamp.setLightHandler([&](const ColorLightReport& r) { reports.push_back(r); });
    reports.clear();
    ColorLightDialogHook = [](ColorLightValues& v) {
        // The dialog writes to its values and then cancels. The lamp must keep hue 1000, so an
        // edit counts only when the hook returns true.
        v.hue = 2000;
        return false; // cancelled
    };
    lamp.clickShape();
    ColorLightDialogHook = nullptr;
    // A cancelled dialog still causes one report, with the unchanged values, whereas the 1410
    // symbol without a chooser reported nothing.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].hue, 1000);
    EXPECT_EQ(lamp.light().hue, 1000);
}
