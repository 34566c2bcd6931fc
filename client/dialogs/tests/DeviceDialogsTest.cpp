// The heating windows and the colour-light dialogs driven offscreen.

#include "client/dialogs/ColorLightF.h"
#include "client/dialogs/HeatingWindows.h"
#include "client/dialogs/tests/ColorLightTestAccess.h"
#include "client/dialogs/tests/DialogTestSupport.h"
#include "testsupport/qt/WindowChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QSlider>

namespace lumara {

namespace {

using DialogTest::Script;
using DialogTest::Shoot;

// The item shown for the engine's set point; OK on it changes nothing, a chosen
// item gives its set point ("Aus" 0,0, "An" 100,0).
TEST(RoomContrWinF, OkWritesOnlyAChosenSetPoint) {
    // An empty shown means no item matches the set point, and an empty chosen leaves the combo box
    // alone. The shown item can be coarser than the value: 4.0 shows as "Aus", yet OK without a
    // choice must give back 4.0 and not the 0.0 that "Aus" writes. 21.3 lies between the half
    // steps, so nothing is shown and 21.3 survives OK.
    struct Case {
        double in;
        QString shown, chosen;
        bool changed;
        double out;
    } cases[] = {{4.0, "Aus", "", false, 4.0},       {35.0, "An", "", false, 35.0},
                 {21.5, "21,5", "", false, 21.5},    {21.3, "", "", false, 21.3},
                 {21.5, "21,5", "Aus", true, 0.0},   {21.5, "21,5", "An", true, 100.0},
                 {21.5, "21,5", "22,0", true, 22.0}, {21.5, "21,5", "21,5", false, 21.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        TRoomContrWinF window(nullptr, QStringLiteral("Wohnen"), c.in);
        EXPECT_EQ(window.setTemperatureChoice()->currentText(), c.shown);
        // Choosing the item that is already shown, as the last case does with "21,5", must not
        // count as a change.
        if (!c.chosen.isEmpty()) window.setTemperatureChoice()->setCurrentText(c.chosen);
        ClickChild(window, "OKBtn");
        EXPECT_EQ(window.changed(), c.changed);
        EXPECT_DOUBLE_EQ(window.sollwert(), c.out);
        // Holds for one case alone, so the loop writes the picture once.
        if (c.in == 21.5 && c.chosen.isEmpty()) {
            window.show();
            Shoot(window, QStringLiteral("lumara-roomcontr"));
        }
    }
}

// A set point the engine sends while the window is open shows; once the user has
// chosen, the choice stays.
TEST(RoomContrWinF, FollowsTheEnginesSetPointUntilTheUserChooses) {
    TRoomContrWinF window(nullptr, QStringLiteral("Wohnen"), 18.0);
    window.follow(22.5);
    EXPECT_EQ(window.setTemperatureChoice()->currentText(), QStringLiteral("22,5"));
    ClickChild(window, "OKBtn");
    // The shown item moved from 18,0 to 22,5, but by the engine and not by the user, so OK must
    // not report a change that would be sent back.
    EXPECT_FALSE(window.changed());
    TRoomContrWinF chosen(nullptr, QStringLiteral("Wohnen"), 18.0);
    chosen.setTemperatureChoice()->setCurrentText(QStringLiteral("20,0"));
    chosen.follow(22.5);
    EXPECT_EQ(chosen.setTemperatureChoice()->currentText(), QStringLiteral("20,0"));
    ClickChild(chosen, "OKBtn");
    EXPECT_TRUE(chosen.changed());
    EXPECT_DOUBLE_EQ(chosen.sollwert(), 20.0);
}

// Set point and mode are tracked apart. The user picks a mode only, so the engine's 22.5 still
// replaces the shown 18.0, while the mode 0 in the same update must not undo "Manuell".
TEST(FHTContrWinF, FollowsWhatTheUserLeftAndReportsWhatTheUserChanged) {
    const QDateTime now(QDate(2026, 12, 20), QTime(14, 10));
    TFHTContrWinF window(nullptr, QStringLiteral("Bad"), ThermostatValues{18.0, 19.8, 0, 0}, now);
    window.modeChoice()->setCurrentIndex(1); // "Manuell"
    // setCurrentIndex does not emit QComboBox's activated signal, which Qt keeps for a choice by
    // the user, so the test follows it with ChooseShown.
    ChooseShown(window.modeChoice());
    window.follow(ThermostatValues{22.5, 20.4, 0, 0});
    EXPECT_EQ(window.setTemperatureChoice()->currentText(), QStringLiteral("22,5"));
    EXPECT_EQ(window.modeChoice()->currentText(), QStringLiteral("Manuell"));
    ClickChild(window, "OKBtn");
    EXPECT_FALSE(window.setPointChanged());
    EXPECT_TRUE(window.modeChanged());
    // values() mixes both sources after OK: the set point and the measured temperature are the
    // engine's latest, although the window was opened with 18.0 and 19.8.
    EXPECT_DOUBLE_EQ(window.values().Sollwert, 22.5);
    EXPECT_DOUBLE_EQ(window.values().CurTemp, 20.4);
}

TEST(FHTContrWinF, SetPointModeAndHolidayCodes) {
    ThermostatValues values{21.5, 19.8, 0, 0};
    // A fixed time, because the holiday defaults checked below are derived from it: the date two
    // days later, 22 December, and the time 15:30 for 14:10.
    const QDateTime now(QDate(2026, 12, 20), QTime(14, 10));
    {
        TFHTContrWinF window(nullptr, QStringLiteral("Bad"), values, now);
        window.show();
        EXPECT_EQ(window.setTemperatureChoice()->currentText(), QStringLiteral("21,5"));
        Shoot(window, QStringLiteral("lumara-fhtcontr"));
        window.setTemperatureChoice()->setCurrentText(QStringLiteral("Aus"));
        ChooseShown(window.setTemperatureChoice());
        // The radiator has its own codes for the two end items, 5.5 and 30.5, where the room
        // controller writes 0.0 and 100.0.
        EXPECT_DOUBLE_EQ(window.values().Sollwert, 5.5);
        // The mode was 0 and nobody touched its combo box: choosing a set point moves it to 1 by
        // itself.
        EXPECT_EQ(window.values().Modus, 1);
        window.setTemperatureChoice()->setCurrentText(QStringLiteral("An"));
        ChooseShown(window.setTemperatureChoice());
        EXPECT_DOUBLE_EQ(window.values().Sollwert, 30.5);

        window.modeChoice()->setCurrentIndex(2); // "Dauer_lang"
        ChooseShown(window.modeChoice());
        EXPECT_TRUE(window.holidayPanelShown());
        // While the holiday panel is open the window's own cancel is hidden. It comes back after
        // either button of the panel, as checked after OK and after cancel below.
        EXPECT_FALSE(window.cancelShown());
        EXPECT_EQ(window.holidayDate()->date(), QDate(2026, 12, 22));
        window.holidayDate()->setDate(QDate(2026, 12, 24));
        Shoot(window, QStringLiteral("lumara-fhtcontr-koffer"));
        ClickChild(window, "OKKoffBtn");
        // The long holiday packs day and month into one number: 24 December gives 24 * 256 + 12 =
        // 6156.
        EXPECT_EQ(window.values().Koffer, 6156);
        EXPECT_EQ(window.values().Modus, 2);
        EXPECT_TRUE(window.cancelShown());

        window.modeChoice()->setCurrentIndex(3); // "Dauer_kurz"
        ChooseShown(window.modeChoice());
        EXPECT_EQ(window.holidayTime()->currentText(), QStringLiteral("15:30"));
        ClickChild(window, "OKKoffBtn");
        // The short holiday packs the time in ten-minute steps and the day: 15:30 is 15 * 6 + 3 =
        // 93, and 20 is the day of the fixed time above.
        EXPECT_EQ(window.values().Koffer, 93 * 256 + 20);

        window.modeChoice()->setCurrentIndex(2);
        ChooseShown(window.modeChoice());
        ClickChild(window, "CancelKoffBtn");
        // Cancelling the panel falls back to "Auto", not to the short holiday that was confirmed
        // just before.
        EXPECT_EQ(window.values().Modus, 0);
        EXPECT_EQ(window.modeChoice()->currentText(), QStringLiteral("Auto"));
        EXPECT_TRUE(window.cancelShown());
    }
    // OpenThermostatWindow does not return until its modal window is closed, so the answer has to
    // be scripted before the call.
    Script script;
    script.expect([](QDialog& d) {
        auto* window = qobject_cast<TFHTContrWinF*>(&d);
        ASSERT_NE(window, nullptr);
        window->setTemperatureChoice()->setCurrentText(QStringLiteral("22,0"));
        ChooseShown(window->setTemperatureChoice());
        ClickChild(*window, "OKBtn");
    });
    EXPECT_TRUE(OpenThermostatWindow(nullptr, QPoint(10, 10), QStringLiteral("Bad"), values));
    // The caller's values take the chosen set point on a true result, while the measured
    // temperature stays as it was passed in.
    EXPECT_DOUBLE_EQ(values.Sollwert, 22.0);
    EXPECT_DOUBLE_EQ(values.CurTemp, 19.8);
}

// An object with a value range is offered only the set points inside it: "Aus"
// and "An" only when the code they write lies inside (the room controller's 0,0
// and 100,0, the radiator's 5,5 and 30,5).
TEST(HeatingWindows, OnlyTheSetPointsOfTheObjectsRange) {
    auto items = [](QComboBox* combo) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    };
    // roomEnds holds the first and last item of the room window, radiatorHead the first two of the
    // radiator window, temperatures the number of numeric items in the room window. Half steps
    // from 10 to 25 make 15 * 2 + 1 = 31, from 6 to 30 they make 24 * 2 + 1 = 49. With 5 to 30 the
    // radiator keeps "Aus", as 5.5 lies inside, while the room controller loses both ends, as 0
    // and 100 lie outside.
    struct Case {
        std::optional<TValueRange> range;
        QStringList roomEnds, radiatorHead;
        int temperatures;
    } cases[] = {
        {TValueRange{10, 25}, {"10,0", "25,0"}, {"10,0", "10,5"}, 31},
        {TValueRange{5, 30}, {"6,0", "30,0"}, {"Aus", "6,0"}, 49},
        {TValueRange{0, 100}, {"Aus", "An"}, {"Aus", "An"}, 49},
        {std::nullopt, {"Aus", "An"}, {"Aus", "An"}, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roomEnds.join(u' ').toStdString());
        TRoomContrWinF room(nullptr, QStringLiteral("Wohnen"), 21.5, c.range);
        const QStringList roomItems = items(room.setTemperatureChoice());
        EXPECT_EQ((QStringList{roomItems.first(), roomItems.last()}), c.roomEnds) << roomItems.join(u' ').toStdString();
        // The decimal comma tells temperatures from "Aus" and "An", so the filter counts numeric
        // items alone.
        EXPECT_EQ(roomItems.filter(QStringLiteral(",")).size(), c.temperatures);
        TFHTContrWinF radiator(nullptr, QStringLiteral("Bad"), ThermostatValues{28.0, 19.8, 0, 0},
                               QDateTime::currentDateTime(), c.range);
        const QStringList radiatorItems = items(radiator.setTemperatureChoice());
        EXPECT_EQ(radiatorItems.mid(0, 2), c.radiatorHead) << radiatorItems.join(u' ').toStdString();
        for (const QString& item : roomItems + radiatorItems)
            EXPECT_TRUE(item == u"Aus" || item == u"An" || item.contains(u',')) << item.toStdString();
    }
    TFHTContrWinF radiator(nullptr, QStringLiteral("Bad"), ThermostatValues{28.0, 19.8, 0, 0},
                           QDateTime::currentDateTime(), TValueRange{10, 25});
    // A set point outside the range selects nothing; it is neither moved to the nearest item nor
    // added to the list.
    EXPECT_EQ(radiator.setTemperatureChoice()->currentIndex(), -1); // 28 is no choice
}

TEST(ColorLight, HueSnapsAndOneReportAfterTheLastMove) {
    // The dialog is reached through a hook, which must be installed before the call at the end of
    // the test.
    InstallClientColorDialogs();
    ASSERT_TRUE(ColorLightDialogHook);
    std::vector<ColorLightValues> reports;
    ColorLightValues values;
    values.devCode = 1400;
    values.state = 1;
    values.bright = 200;
    values.hue = 0;
    values.sat = 255;
    values.colorTemp = 2000;
    values.idxVal = 7;
    // Keeps a copy of each report, so a later change in the dialog cannot alter what was recorded.
    values.valChanged = [&](const ColorLightValues& v) { reports.push_back(v); };
    Script script;
    script.expect([&](QDialog& d) {
        auto* dialog = qobject_cast<TfmColorLight*>(&d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->rowShown(QStringLiteral("Sättigung")));
        reports.clear(); // the opening's own changes
        dialog->hueSlider()->setValue(10000);
        // The slider itself jumps to the snapped hue, so the position on screen and current()
        // agree.
        EXPECT_EQ(dialog->hueSlider()->value(), 10023);
        EXPECT_EQ(dialog->current().hue, 10023);
        // Moving the hue selects colour mode 0; moving the colour temperature selects 1, as the
        // dimmer test shows.
        EXPECT_EQ(dialog->current().colorMode, 0);
        for (int tick = 0; tick < 8; ++tick)
            ColorLightTestAccess::tick(*dialog);
        EXPECT_TRUE(reports.empty());
        // Eight ticks have passed since the hue moved. Without the restart the next tick would be
        // the ninth and would report; with it, eight more stay silent and the ninth after this
        // move reports.
        dialog->brightSlider()->setValue(120); // a move restarts the count
        for (int tick = 0; tick < 8; ++tick)
            ColorLightTestAccess::tick(*dialog);
        EXPECT_TRUE(reports.empty());
        ColorLightTestAccess::tick(*dialog);
        // Two sliders were moved, but a single report comes, holding the latest state and the
        // caller's idxVal unchanged.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].bright, 120);
        EXPECT_EQ(reports[0].idxVal, 7);
        dialog->stateBox()->setChecked(false); // reported at once
        // No tick lies between the click on the box and this check, so the switch does not wait
        // for the count as the sliders do.
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[1].state, 0);
        Shoot(*dialog, QStringLiteral("lumara-colorlight"));
        dialog->findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    });
    // Runs the script above while the modal dialog is open; the edits are in values once it
    // returns true.
    EXPECT_TRUE(ColorLightDialogHook(values));
    EXPECT_EQ(values.hue, 10023);
    EXPECT_EQ(values.bright, 120);
    EXPECT_EQ(values.state, 0);
}

TEST(ColorLight, DimmerShowsBrightnessAndTemperatureOnly) {
    InstallClientColorDialogs();
    ColorLightValues values;
    values.devCode = 1260;
    values.state = 1;
    values.bright = 60;
    values.colorTemp = 3000;
    Script script;
    script.expect([](QDialog& d) {
        auto* dialog = qobject_cast<TfmColorLight*>(&d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->height(), 320);
        EXPECT_FALSE(dialog->rowShown(QStringLiteral("Farbe")));
        EXPECT_FALSE(dialog->rowShown(QStringLiteral("Sättigung")));
        EXPECT_TRUE(dialog->rowShown(QStringLiteral("Farbtemperatur")));
        // This device code has a brightness scale that ends at 100, whereas the colour light above
        // was opened with 200.
        EXPECT_EQ(dialog->brightSlider()->maximum(), 100);
        Shoot(*dialog, QStringLiteral("lumara-colorlight-dimmer"));
        dialog->colorTempSlider()->setValue(4000);
        dialog->findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    });
    EXPECT_TRUE(ColorLightDialogHook(values));
    // State and brightness were not touched and must return as passed in, with no rounding by
    // their controls. The moved temperature slider also sets the colour mode.
    EXPECT_EQ(values.state, 1);
    EXPECT_EQ(values.bright, 60);
    EXPECT_EQ(values.colorTemp, 4000);
    EXPECT_EQ(values.colorMode, 1);
}

TEST(SelectColor7, OutlinesTheCurrentColourAndPicks) {
    InstallClientColorDialogs();
    int color = 3;
    Script script;
    script.expect([](QDialog& d) {
        auto* dialog = qobject_cast<TfmSelectColor7*>(&d);
        ASSERT_NE(dialog, nullptr);
        // The current colour stands out by a frame of 4 against 1 for another one.
        EXPECT_EQ(dialog->outlineWidth(3), 4);
        EXPECT_EQ(dialog->outlineWidth(7), 1);
        Shoot(*dialog, QStringLiteral("lumara-selectcolor7"));
        dialog->pick(7);
    });
    // No button is clicked after the pick: the hook still returns true and has written the picked
    // number into color.
    EXPECT_TRUE(SelectColor7Hook(color));
    EXPECT_EQ(color, 7);
}

} // namespace

} // namespace lumara
