// Every dialog a view window opens, with the engine process ended (SIGTERM) under
// it: the client stays, the dialog closes, and its OK is said as not sent; the
// engine started again gets nothing of it.

#include "client/tests/e2e/ViewDialogsFixture.h"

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

using DialogsUnderEngineEndTest = ViewDialogsTest;

// Runs a table of dialog cases through one loop, each entry pairing the step that opens a dialog
// with the step that edits it and presses OK. One client lives through the rounds, while the
// engine is stopped inside the dialog handler, between opening and OK, and started again before
// the next round. The handler has to be registered before the opener runs. The engine state taken
// before the dialog is compared with the state after the reconnect, so an input that got through
// shows up as a difference.
struct DialogKind {
    const char* name;
    // Opens the dialog from the view window.
    std::function<void(ViewDialogsTest&, TLumaraShowF&)> open;
    // The user's change and OK.
    std::function<void(QDialog&)> confirm;
};

// A failed assertion returns from this helper only; the test itself then fails at its wait for the
// dialog.
void ClickAt(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
}

void Trigger(TLumaraShowF& window, QMenu* menu, const char* action) {
    (void)window;
    // The action is looked up by object name and triggered directly, so the menu need not be on
    // screen.
    QAction* a = menu->findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
}

TEST_F(DialogsUnderEngineEndTest, EachDialogClosesWithItsOkSaidAsNotSent) {
    startHome();
    connect();
    const std::vector<DialogKind> kinds = {
        {"value box", [](ViewDialogsTest& t, TLumaraShowF& w) { ClickAt(t.control(&w, "Temperatur")); },
         [](QDialog& d) {
             // The cast gives null for another dialog class, and the failure text then names the
             // class that did open.
             auto* box = qobject_cast<TEingabeF*>(&d);
             ASSERT_NE(box, nullptr) << d.metaObject()->className();
             // The decimal comma fits the German locale the test program sets as its default.
             box->findChild<QLineEdit*>(QStringLiteral("EingFeld"))->setText(QStringLiteral("25,5"));
             ClickChild(d, "OKBtn");
         }},
        {"room controller", [](ViewDialogsTest& t, TLumaraShowF& w) { ClickAt(t.control(&w, "Raum")); },
         [](QDialog& d) {
             auto* form = qobject_cast<TRoomContrWinF*>(&d);
             ASSERT_NE(form, nullptr) << d.metaObject()->className();
             form->setTemperatureChoice()->setCurrentText(QStringLiteral("22,0"));
             ClickChild(d, "OKBtn");
         }},
        {"radiator", [](ViewDialogsTest& t, TLumaraShowF& w) { ClickAt(t.control(&w, "Heizung")); },
         [](QDialog& d) {
             auto* form = qobject_cast<TFHTContrWinF*>(&d);
             ASSERT_NE(form, nullptr) << d.metaObject()->className();
             form->setTemperatureChoice()->setCurrentText(QStringLiteral("22,0"));
             // Setting a combo box's text from code does not emit Qt's activated signal, so the
             // choice is made as a step of its own.
             ChooseShown(form->setTemperatureChoice());
             ClickChild(d, "OKBtn");
         }},
        {"colour light", [](ViewDialogsTest& t, TLumaraShowF& w) { ClickAt(t.control(&w, "Farblicht")); },
         [](QDialog& d) {
             auto* form = qobject_cast<TfmColorLight*>(&d);
             ASSERT_NE(form, nullptr) << d.metaObject()->className();
             form->stateBox()->setChecked(true);
             form->brightSlider()->setValue(60);
             ClickChild(d, "btOK");
         }},
        {"object time table",
         [](ViewDialogsTest& t, TLumaraShowF& w) {
             QTest::mouseClick(t.control(&w, "Licht"), Qt::RightButton, {}, QPoint(3, 3));
             ASSERT_TRUE(w.objectMenu()->isVisible());
             // The right click only proves that the menu appears; it is hidden again so that no
             // open popup takes the input meant for the dialog.
             w.objectMenu()->hide();
             Trigger(w, w.objectMenu(), "TimeTableMp");
         },
         [](QDialog& d) {
             auto* form = qobject_cast<TObjTimeTableF*>(&d);
             ASSERT_NE(form, nullptr) << d.metaObject()->className();
             form->selectCell(0, 2);
             form->clockEdit()->setText(QStringLiteral("08:00:00"));
             // Selecting another cell leaves the edited one before OK is pressed.
             form->selectCell(0, 1);
             ClickChild(d, "OKBt");
         }},
        {"presence simulation",
         [](ViewDialogsTest&, TLumaraShowF& w) { Trigger(w, w.popupMenu(), "PreSimMp"); },
         [](QDialog& d) {
             auto* form = qobject_cast<TAnwSimTabF*>(&d);
             ASSERT_NE(form, nullptr) << d.metaObject()->className();
             form->selectCell(0, 1);
             form->clockEdit(1)->setText(QStringLiteral("06:00:00"));
             form->selectCell(0, 0);
             ClickChild(d, "OKBt");
         }},
        {"macro times", [](ViewDialogsTest&, TLumaraShowF& w) { Trigger(w, w.popupMenu(), "MacroTimesMp"); },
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
    // rfind with position 0 is a starts-with test: the wait ends once the answer begins with "1;",
    // as the row sent above does.
    ASSERT_TRUE(waitFor([&] { return commandText(1120, "").rfind("1;", 0) == 0; }));
    for (const DialogKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // The QPointer turns null when the window is destroyed, which the wait at the end of the
        // round relies on.
        QPointer<TLumaraShowF> window = wohnen();
        ASSERT_NE(window, nullptr);
        const std::string before = engineState();
        bool confirmed = false;
        // Messages of the previous round would break the comparison with a one-entry list below.
        dialogs.messages.clear();
        dialogs.expect([&](QDialog& d) {
            engine->stop(); // SIGTERM, as an update would
            // OK must come only after the client has noticed the loss, otherwise the input could
            // meet a connection not yet known to be gone.
            ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")))
                << client->statusText().toStdString();
            EXPECT_EQ(client->viewWindow(0), nullptr);
            // Spaces become hyphens, so "value box" gives "lumara-engine-ended-value-box".
            Shoot(d, QStringLiteral("lumara-engine-ended-%1")
                         .arg(QString::fromLatin1(kind.name).replace(u' ', u'-')));
            // Registered before the confirm step, because pressing OK is what brings the message
            // up.
            dialogs.expectMessage(QStringLiteral("lumara-engine-ended-not-sent"));
            kind.confirm(d);
            confirmed = true;
        });
        kind.open(*this, *window);
        // Both conditions count: the handler ran to its end, and the dialog and the message were
        // both met.
        ASSERT_TRUE(waitFor([&] { return confirmed && dialogs.allUsed(); }, 20000))
            << "the dialog did not open";
        EXPECT_EQ(dialogs.messages, QStringList{NotSentText(NotSent::ConnectionEnded)});
        // the window goes once its dialog has returned; the client stays
        EXPECT_TRUE(waitFor([&] {
            // Qt holds back deferred deletions while a plain processEvents runs, so they are
            // delivered explicitly here.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        }));
        ASSERT_TRUE(client->isVisible());
        startEngineOn(project_);
        ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000)) << client->statusText().toStdString();
        // The next round opens its window from this list, so it has to be filled again first.
        ASSERT_TRUE(waitFor([&] { return !client->views().empty(); }));
        EXPECT_EQ(engineState(), before);
    }
}

} // namespace
} // namespace ClientE2e
} // namespace lumara
