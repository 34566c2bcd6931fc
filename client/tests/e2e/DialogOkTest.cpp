// OK in the view windows' dialogs sends only what the user changed: an untouched
// table or value leaves the engine as it was, a value changed from outside while
// a dialog is open shows there and stays, and the rows of a changed table that
// the user left go back as the engine gave them, for every switch kind of the
// catalogue.

#include "client/tests/e2e/ViewDialogsFixture.h"

#include "client/dialogs/AnwSimTabF.h"
#include "client/dialogs/HeatingWindows.h"
#include "client/dialogs/MakroTimesTabF.h"
#include "controls/ClockInpE.h"
#include "controls/InputDialog.h"
#include "testsupport/qt/WindowChild.h"

#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <fstream>

namespace lumara {
namespace ClientE2e {
namespace {

using Home = testproject::ClientHome;

// The switch kinds the catalogue ships ("LIGHT|Licht;1;1:aus>B0;2:an>B1") as the
// engine's list texts ("L;1Z:aus;1V:B0;2Z:an;2V:B1;") with their state count.
std::vector<std::pair<std::string, int>> CatalogueSwitchKinds() {
    std::vector<std::pair<std::string, int>> kinds;
    std::ifstream file(std::string(HA_SOURCE_DIR) + "/config/model/resources/text/TypStrRec.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        std::string list = "L;";
        int states = 0;
        std::size_t at = line.find(';', line.find(';', bar) + 1); // after the name and the kind
        while (at != std::string::npos && at + 1 < line.size()) {
            const std::size_t end = line.find(';', at + 1);
            const std::string entry = line.substr(at + 1, end == std::string::npos ? end : end - at - 1);
            at = end;
            const std::size_t colon = entry.find(':'), gt = entry.find('>');
            if (colon == std::string::npos || entry.empty()) continue;
            const std::string key = entry.substr(0, colon);
            list += key + "Z:" + entry.substr(colon + 1, gt == std::string::npos ? gt : gt - colon - 1) + ";";
            if (gt != std::string::npos) list += key + "V:" + entry.substr(gt + 1) + ";";
            ++states;
        }
        if (states > 0) kinds.emplace_back(list, states);
    }
    return kinds;
}

class DialogOkTest : public ViewDialogsTest {
protected:
    // Opens a dialog from the window's menu and runs step on it.
    void fromMenu(const char* action, std::function<void(QDialog&)> step) {
        TLumaraShowF* window = wohnen();
        ASSERT_NE(window, nullptr);
        bool ran = false;
        dialogs.expect([&ran, step](QDialog& d) {
            step(d);
            ran = true;
        });
        window->popupMenu()->findChild<QAction*>(QString::fromLatin1(action))->trigger();
        ASSERT_TRUE(waitFor([&] { return ran; }, 20000)) << action;
    }
    // An object's value as a number ('.' or ',' as the mark; -1000 when none).
    double number(int object) {
        std::string text = value(object);
        std::replace(text.begin(), text.end(), ',', '.');
        try {
            return std::stod(text);
        } catch (...) {
            return -1000;
        }
    }
    // The engine's table of the command stays text for a while (nothing sent).
    void staysFor(int code, const std::string& text) {
        EXPECT_FALSE(waitFor([&] { return commandText(code, "") != text; }, 1500)) << commandText(code, "");
    }
};

// Every switch kind of the catalogue and the demo's ("L;1Z:aus;2Z:an;" on an
// object of kind 'S'), one presence row per state: OK untouched sends nothing,
// and a table with one row changed gives every other row back byte for byte.
TEST_F(DialogOkTest, PresenceAndMacroRowsGoBackAsTheEngineGaveThem) {
    const auto kinds = CatalogueSwitchKinds();
    ASSERT_GE(kinds.size(), 20u);
    std::string rows;
    int count = 0;
    startHome([&](testproject::Home& home) {
        auto add = [&](const std::string& list, int states) {
            const std::string name = "K" + std::to_string(home.project.objects.size());
            const int obj = home.Add(name, 'S', enginefile::ValueType::ListItem, "0");
            home.project.objects[static_cast<std::size_t>(obj)].listText = list;
            home.project.objects[static_cast<std::size_t>(obj)].max = states;
            for (int state = 0; state < states; ++state, ++count)
                rows += "127&" + std::to_string(3600 + count * 60) + "&" +
                        std::to_string(36000 + count * 60) + "&" + name + "&" + std::to_string(state) +
                        "&900&2700;";
        };
        add("L;1Z:aus;2Z:an;", 2);
        for (const auto& [list, states] : kinds)
            add(list, states);
        const int macro = home.Add("Abend", 'M', enginefile::ValueType::Int, "0");
        home.project.macroTimes.push_back({enginefile::kWorkdays, 19 * 3600, macro});
        home.project.macroTimes.push_back({enginefile::kEveryDay, enginefile::kSunset, macro});
    });
    ASSERT_EQ(commandText(1121, std::to_string(count) + ";" + rows), "");
    ASSERT_TRUE(waitFor([&] { return commandText(1120, "").rfind(std::to_string(count) + ";", 0) == 0; }));
    const std::string presence = commandText(1120, "");
    const std::string macros = commandText(1130, "");
    ASSERT_EQ(macros.rfind("3;", 0), 0u) << macros;
    connect();

    fromMenu("PreSimMp", [&](QDialog& d) {
        auto* form = qobject_cast<TAnwSimTabF*>(&d);
        ASSERT_NE(form, nullptr) << d.metaObject()->className();
        ASSERT_EQ(form->rowCount(), count);
        EXPECT_EQ(form->cellText(0, 4), QStringLiteral("aus"));
        EXPECT_EQ(form->cellText(1, 4), QStringLiteral("an"));
        Shoot(d, QStringLiteral("lumara-anwsimtab-catalogue"));
        ClickChild(d, "OKBt");
    });
    staysFor(1120, presence);
    fromMenu("MacroTimesMp", [](QDialog& d) { ClickChild(d, "OKBt"); });
    staysFor(1130, macros);

    // the first row's start changes: the engine's table differs in that alone
    fromMenu("PreSimMp", [](QDialog& d) {
        auto* form = qobject_cast<TAnwSimTabF*>(&d);
        ASSERT_NE(form, nullptr);
        form->selectCell(0, 1);
        form->clockEdit(1)->setText(QStringLiteral("02:00:00"));
        form->selectCell(0, 0);
        ClickChild(d, "OKBt");
    });
    std::string expected = presence;
    const std::size_t from = expected.find("&127&3600&") + 5;
    expected.replace(from, 4, "7200");
    EXPECT_TRUE(waitFor([&] { return commandText(1120, "") == expected; }, 20000))
        << commandText(1120, "") << "\nexpected\n"
        << expected;

    fromMenu("MacroTimesMp", [](QDialog& d) {
        auto* form = qobject_cast<TMakroTimesTabF*>(&d);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->cellText(0, 2), QStringLiteral("01:00:00"));
        form->selectCell(0, 2);
        form->clockEdit()->setText(QStringLiteral("01:30:00"));
        form->selectCell(0, 1);
        ClickChild(d, "OKBt");
    });
    std::string expectedMacros = macros;
    expectedMacros.replace(expectedMacros.find("&127&3600;") + 5, 4, "5400");
    EXPECT_TRUE(waitFor([&] { return commandText(1130, "") == expectedMacros; }, 20000))
        << commandText(1130, "") << " expected " << expectedMacros;
}

// The value box and the room thermostat's window, opened and then changed from
// outside: they show the engine's new value, and OK untouched leaves it.
TEST_F(DialogOkTest, AValueChangedFromOutsideWhileOpenIsShownAndKept) {
    startHome();
    connect();
    TLumaraShowF* window = wohnen();
    ASSERT_NE(window, nullptr);
    dialogs.expect([this](QDialog& d) {
        auto* box = qobject_cast<TEingabeF*>(&d);
        ASSERT_NE(box, nullptr) << d.metaObject()->className();
        auto* field = box->findChild<QLineEdit*>(QStringLiteral("EingFeld"));
        EXPECT_EQ(field->text(), QStringLiteral("21,5"));
        EXPECT_EQ(setValue(Home::kTemperatur, "23.5"), 1);
        EXPECT_TRUE(waitFor([&] { return field->text() == u"23,5"; })) << field->text().toStdString();
        ClickChild(d, "OKBtn");
    });
    QTest::mouseClick(control(window, "Temperatur"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_FALSE(waitFor([&] { return number(Home::kTemperatur) != 23.5; }, 1500))
        << value(Home::kTemperatur);

    dialogs.expect([this](QDialog& d) {
        auto* form = qobject_cast<TRoomContrWinF*>(&d);
        ASSERT_NE(form, nullptr) << d.metaObject()->className();
        QComboBox* choice = form->setTemperatureChoice();
        EXPECT_EQ(choice->currentText(), QStringLiteral("18,0"));
        // 5 to 30: the devices' codes 0,0 and 100,0 lie outside, only set points are offered
        EXPECT_EQ(choice->findText(QStringLiteral("Aus")), -1);
        EXPECT_EQ(choice->findText(QStringLiteral("An")), -1);
        // a script sets the set point (a device's object takes a value set by index
        // through its device)
        EXPECT_EQ(call("setvarbyidx", Params({std::to_string(raum_) + "=22.5"})), Params({1}));
        EXPECT_TRUE(waitFor([&] { return choice->currentText() == u"22,5"; }))
            << choice->currentText().toStdString();
        Shoot(d, QStringLiteral("lumara-roomcontr-followed"));
        ClickChild(d, "OKBtn");
    });
    QTest::mouseClick(control(window, "Raum"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_FALSE(waitFor([&] { return number(raum_) != 22.5; }, 1500)) << value(raum_);

    // a set point the user chooses is sent
    dialogs.expect([](QDialog& d) {
        auto* form = qobject_cast<TRoomContrWinF*>(&d);
        ASSERT_NE(form, nullptr);
        form->setTemperatureChoice()->setCurrentText(QStringLiteral("20,0"));
        ClickChild(d, "OKBtn");
    });
    QTest::mouseClick(control(window, "Raum"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(waitFor([&] { return number(raum_) == 20.0; })) << value(raum_);
}

} // namespace
} // namespace ClientE2e
} // namespace lumara
