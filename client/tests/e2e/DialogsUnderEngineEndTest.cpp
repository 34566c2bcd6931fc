// Every dialog a view window opens, with the engine process ended (SIGTERM) under
// it: the client stays, the dialog closes, and its OK is said as not sent; the
// engine started again gets nothing of it.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/LumaraShowF.h"
#include "client/dialogs/AnwSimTabF.h"
#include "client/dialogs/ColorLightF.h"
#include "client/dialogs/DialogMessages.h"
#include "client/dialogs/HeatingWindows.h"
#include "client/dialogs/MakroTimesTabF.h"
#include "client/dialogs/ObjTimeTableF.h"
#include "controls/ClockInpE.h"
#include "controls/InputDialog.h"
#include "testsupport/qt/WindowChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QSlider>
#include <QTest>

namespace lumara {
namespace ClientE2e {
namespace {

using Home = testproject::ClientHome;

class DialogsUnderEngineEndTest : public ClientE2eTest {
public:
    // The client home with a room thermostat and a colour-temperature dimmer placed
    // in "Wohnen" beside the others; the radiator ("Heizung") placed there too.
    void startHome() {
        testproject::ClientHome home(port, false);
        home.home.project.objects[Home::kLicht].kind = 'U'; // a switch object: it offers its time table
        enginefile::Object& heizung = home.home.project.objects[Home::kHeizung];
        heizung.places = {"Wohnen;A;10;120;100;38"};
        heizung.visuals = {"A;P;0;NF=3"};
        raum_ = home.home.Add("Raum", 'N', enginefile::ValueType::Double, "18.0", {}, 1);
        enginefile::Object& raum = home.home.project.objects[static_cast<std::size_t>(raum_)];
        raum.deviceCode = 10011;
        raum.min = 5;
        raum.max = 30;
        raum.places = {"Wohnen;A;120;120;150;40"};
        raum.visuals = {"A;P;0;NF=3"};
        raum.visible = true;
        farbe_ = home.home.Add("Farblicht", 'N', enginefile::ValueType::Int, "0");
        enginefile::Object& farbe = home.home.project.objects[static_cast<std::size_t>(farbe_)];
        farbe.deviceCode = 1260;
        farbe.places = {"Wohnen;A;280;120;100;38"};
        farbe.visuals = {"A;D"};
        farbe.visible = true;
        project_ = home.home.project;
        startEngineOn(project_);
    }
    // The view "Wohnen", opened by the user or again by the client after a restart.
    TLumaraShowF* wohnen() {
        TLumaraShowF* window = nullptr;
        if (!client->viewWindow(0)) client->openView(0);
        waitFor([&] { return (window = client->viewWindow(0)) && window->isVisible(); });
        return window;
    }
    QWidget* control(TLumaraShowF* window, const char* object) {
        return window->findChild<QWidget*>(QStringLiteral("Obj_") + QString::fromLatin1(object));
    }
    // The engine's tables and the values a dialog could write.
    std::string engineState() {
        return commandText(1110, std::to_string(Home::kLicht)) + "|" + commandText(1120, "") + "|" +
               commandText(1130, "") + "|" + value(Home::kTemperatur) + "|" + value(Home::kLicht) + "|" +
               value(raum_) + "|" + value(Home::kHeizung) + "|" + value(farbe_);
    }

    enginefile::Project project_;
    int raum_ = -1, farbe_ = -1;
};

struct DialogKind {
    const char* name;
    // Opens the dialog from the view window.
    std::function<void(DialogsUnderEngineEndTest&, TLumaraShowF&)> open;
    // The user's change and OK.
    std::function<void(QDialog&)> confirm;
};

void ClickAt(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
}

void Trigger(TLumaraShowF& window, QMenu* menu, const char* action) {
    (void)window;
    QAction* a = menu->findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
}

TEST_F(DialogsUnderEngineEndTest, EachDialogClosesWithItsOkSaidAsNotSent) {
    startHome();
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << client->statusText().toStdString();
    ASSERT_TRUE(waitFor([&] { return !client->views().empty(); }));
    const std::vector<DialogKind> kinds = {
        {"value box",
         [](DialogsUnderEngineEndTest& t, TLumaraShowF& w) { ClickAt(t.control(&w, "Temperatur")); },
         [](QDialog& d) {
             auto* box = qobject_cast<TEingabeF*>(&d);
             ASSERT_NE(box, nullptr) << d.metaObject()->className();
             box->findChild<QLineEdit*>(QStringLiteral("EingFeld"))->setText(QStringLiteral("25,5"));
             ClickChild(d, "OKBtn");
         }},
        {"room controller",
         [](DialogsUnderEngineEndTest& t, TLumaraShowF& w) { ClickAt(t.control(&w, "Raum")); },
         [](QDialog& d) {
             auto* form = qobject_cast<TRoomContrWinF*>(&d);
             ASSERT_NE(form, nullptr) << d.metaObject()->className();
             form->setTemperatureChoice()->setCurrentText(QStringLiteral("22,0"));
             ClickChild(d, "OKBtn");
         }},
        {"radiator",
         [](DialogsUnderEngineEndTest& t, TLumaraShowF& w) { ClickAt(t.control(&w, "Heizung")); },
         [](QDialog& d) {
             auto* form = qobject_cast<TFHTContrWinF*>(&d);
             ASSERT_NE(form, nullptr) << d.metaObject()->className();
             form->setTemperatureChoice()->setCurrentText(QStringLiteral("22,0"));
             ChooseShown(form->setTemperatureChoice());
             ClickChild(d, "OKBtn");
         }},
        {"colour light",
         [](DialogsUnderEngineEndTest& t, TLumaraShowF& w) { ClickAt(t.control(&w, "Farblicht")); },
         [](QDialog& d) {
             auto* form = qobject_cast<TfmColorLight*>(&d);
             ASSERT_NE(form, nullptr) << d.metaObject()->className();
             form->stateBox()->setChecked(true);
             form->brightSlider()->setValue(60);
             ClickChild(d, "btOK");
         }},
        {"object time table",
         [](DialogsUnderEngineEndTest& t, TLumaraShowF& w) {
             QTest::mouseClick(t.control(&w, "Licht"), Qt::RightButton, {}, QPoint(3, 3));
             ASSERT_TRUE(w.objectMenu()->isVisible());
             w.objectMenu()->hide();
             Trigger(w, w.objectMenu(), "TimeTableMp");
         },
         [](QDialog& d) {
             auto* form = qobject_cast<TObjTimeTableF*>(&d);
             ASSERT_NE(form, nullptr) << d.metaObject()->className();
             form->selectCell(0, 2);
             form->clockEdit()->setText(QStringLiteral("08:00:00"));
             form->selectCell(0, 1);
             ClickChild(d, "OKBt");
         }},
        {"presence simulation",
         [](DialogsUnderEngineEndTest&, TLumaraShowF& w) { Trigger(w, w.popupMenu(), "PreSimMp"); },
         [](QDialog& d) {
             auto* form = qobject_cast<TAnwSimTabF*>(&d);
             ASSERT_NE(form, nullptr) << d.metaObject()->className();
             form->selectCell(0, 1);
             form->clockEdit(1)->setText(QStringLiteral("06:00:00"));
             form->selectCell(0, 0);
             ClickChild(d, "OKBt");
         }},
        {"macro times",
         [](DialogsUnderEngineEndTest&, TLumaraShowF& w) { Trigger(w, w.popupMenu(), "MacroTimesMp"); },
         [](QDialog& d) {
             auto* form = qobject_cast<TMakroTimesTabF*>(&d);
             ASSERT_NE(form, nullptr) << d.metaObject()->className();
             form->selectCell(0, 2);
             form->clockEdit()->setText(QStringLiteral("05:00:00"));
             form->selectCell(0, 1);
             ClickChild(d, "OKBt");
         }},
    };
    // a presence row to edit: the engine's table has none of its own
    ASSERT_EQ(commandText(1121, "1;127&68400&75600&Licht&1&900&2700;"), "");
    ASSERT_TRUE(waitFor([&] { return commandText(1120, "").rfind("1;", 0) == 0; }));
    for (const DialogKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        QPointer<TLumaraShowF> window = wohnen();
        ASSERT_NE(window, nullptr);
        const std::string before = engineState();
        bool confirmed = false;
        dialogs.messages.clear();
        dialogs.expect([&](QDialog& d) {
            engine->stop(); // SIGTERM, as an update would
            ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung"))) << client->statusText().toStdString();
            EXPECT_EQ(client->viewWindow(0), nullptr);
            Shoot(d, QStringLiteral("lumara-engine-ended-%1").arg(QString::fromLatin1(kind.name).replace(u' ', u'-')));
            dialogs.expectMessage(QStringLiteral("lumara-engine-ended-not-sent"));
            kind.confirm(d);
            confirmed = true;
        });
        kind.open(*this, *window);
        ASSERT_TRUE(waitFor([&] { return confirmed && dialogs.allUsed(); }, 20000)) << "the dialog did not open";
        EXPECT_EQ(dialogs.messages, QStringList{NotSentText(NotSent::ConnectionEnded)});
        // the window goes once its dialog has returned; the client stays
        EXPECT_TRUE(waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        }));
        ASSERT_TRUE(client->isVisible());
        startEngineOn(project_);
        ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000)) << client->statusText().toStdString();
        ASSERT_TRUE(waitFor([&] { return !client->views().empty(); }));
        EXPECT_EQ(engineState(), before);
    }
}

} // namespace
} // namespace ClientE2e
} // namespace lumara
