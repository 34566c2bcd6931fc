// The message windows, stepped by their timer ticks.

#include "config/editor/tests/MessageWindowsControls.h"
#include "config/model/ProjectModel.h"
#include "testsupport/qt/GuiTestApp.h"
#include "testsupport/qt/ScriptedDialogs.h"
#include "config/editor/tests/MessageTimersTestAccess.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace quintor {

namespace {

TEST(ShowMesF, ClosesAfterItsTicks) {
    struct Row {
        int mode;
        int tics;
        bool toSysList;
        bool okVisible;
        // One more than tics: a message with 25 ticks is still open after the 25th and hides on
        // the 26th.
        int closesAfter; // ticks; 0 = never by itself
    };
    const std::vector<Row> rows = {
        {1, 25, true, true, 26},
        {0, 20, false, false, 21},
        {0, 0, false, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tics);
        ProjectModel model;
        // One entry stands in the list beforehand, so an added message shows as count 2 with its
        // text at index 1, and a message kept out of the list leaves the count at 1.
        model.SysMsgList.add("alt");
        TShowMesF window(model);
        ShowMesFControls ui(window);
        window.ShowPgmMessage("Übertragung läuft", r.mode, r.tics, r.toSysList);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(ui.MsgTextLb->text(), "Übertragung läuft");
        EXPECT_EQ(!ui.OKBtn->isHidden(), r.okVisible);
        EXPECT_EQ(ui.Timer1->isActive(), r.tics > 0);
        // Milliseconds, checked for the row without ticks too, although its timer does not run. At
        // this pace 25 ticks last about two and a half seconds.
        EXPECT_EQ(ui.Timer1->interval(), 100);
        if (r.toSysList) {
            ASSERT_EQ(model.SysMsgList.count(), 2);
            // Only the end is compared, because the entry has more text in front of the " >".
            EXPECT_TRUE(model.SysMsgList.text(1).endsWith(" >Übertragung läuft"));
        } else {
            EXPECT_EQ(model.SysMsgList.count(), 1);
        }
        if (r.closesAfter > 0) {
            // Runs closesAfter - 1 ticks, 25 for the first row, so the window is checked just
            // before and just after the tick that closes it.
            for (int i = 1; i < r.closesAfter; ++i)
                MessageTimersTestAccess::tick(window);
            EXPECT_TRUE(window.isVisible());
            MessageTimersTestAccess::tick(window);
            EXPECT_FALSE(window.isVisible());
            EXPECT_FALSE(ui.Timer1->isActive());
        }
        // The row with closesAfter 0 is still open here.
        window.hide();
    }
}

TEST(ShowMesF, ModalMessageAnswersOkOrTimesOut) {
    ProjectModel model;
    TShowMesF window(model);
    QWidget mainWindow;
    window.setMainWindow(&mainWindow);
    ScriptedDialogs script;
    // The answer is queued before the call, since ShowPgmModal returns only once the dialog has
    // ended. The cast is unchecked and relies on the message window being the dialog that comes
    // up.
    script.expect([](QDialog& d) { ShowMesFControls(static_cast<TShowMesF&>(d)).OKBtn->click(); });
    EXPECT_TRUE(window.ShowPgmModal("Weiter?", 0));
    // The test never shows mainWindow itself, so it is the modal call that brought it up.
    EXPECT_TRUE(mainWindow.isVisible());

    script.expect([](QDialog& d) {
        auto& w = static_cast<TShowMesF&>(d);
        EXPECT_TRUE(ShowMesFControls(w).Timer1->isActive());
        // Four ticks for a message of three, by the same rule of tics + 1. Running out of time
        // makes ShowPgmModal return false, where OK gave true.
        for (int i = 0; i < 4; ++i)
            MessageTimersTestAccess::tick(w);
    });
    EXPECT_FALSE(window.ShowPgmModal("Weiter?", 3));
}

// A message without ticks waits for OK, also when it follows a timed one whose
// timer still runs: the earlier timer must not close it.
TEST(ShowMesF, AMessageWithoutTicksIsNotClosedByAnEarlierTimer) {
    ProjectModel model;
    TShowMesF window(model);
    ShowMesFControls ui(window);
    window.ShowPgmMessage("Code wird übertragen", 0, 20, false);
    ASSERT_TRUE(ui.Timer1->isActive());
    window.ShowPgmMessage("Bitte Zentrale prüfen", 0, 0, false);
    EXPECT_FALSE(ui.Timer1->isActive());
    EXPECT_FALSE(ui.OKBtn->isHidden());
    // Ticks are given only while the timer is active, as the event loop would do. Had the first
    // message's timer survived, 21 of these 30 ticks would be enough to close the window and fail
    // the check below.
    for (int i = 0; i < 30 && ui.Timer1->isActive(); ++i)
        MessageTimersTestAccess::tick(window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ui.MsgTextLb->text(), "Bitte Zentrale prüfen");
    window.hide();

    // The modal question after a timed message: still open when the user answers.
    window.ShowPgmMessage("Code wird übertragen", 0, 20, false);
    ScriptedDialogs script;
    script.expect([](QDialog& d) {
        auto& w = static_cast<TShowMesF&>(d);
        // Checked inside the dialog, because the timed message's timer has to be stopped by the
        // time the question is up, not merely after the answer.
        EXPECT_FALSE(ShowMesFControls(w).Timer1->isActive());
        ShowMesFControls(w).OKBtn->click();
    });
    EXPECT_TRUE(window.ShowPgmModal("Weiter?", 0));
}

TEST(CancelF, CancelTellsTheParentAndCountDownCloses) {
    TCancelF window;
    CancelFControls cancel(window);
    int pressed = 0;
    QObject::connect(&window, &TCancelF::cancelPressed, [&pressed] { ++pressed; });
    window.setText("Gerät wird gesucht");
    window.show();
    EXPECT_EQ(cancel.TextLb->text(), "Gerät wird gesucht");
    // A title other than the default, so that the return to "Meldung" after cancelling can be
    // seen.
    window.setWindowTitle("Suche");
    cancel.CancelBt->click();
    EXPECT_TRUE(window.cancelState());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Meldung");
    EXPECT_EQ(pressed, 1);

    // Showing the window again clears the cancel state left by the click above.
    window.show();
    EXPECT_FALSE(window.cancelState());
    // The label shows what is left: 3 becomes "2" on the first tick, and the third tick closes the
    // window. Unlike TShowMesF there is no extra tick.
    window.setCountDown(3);
    window.StartTimer();
    MessageTimersTestAccess::tick(window);
    EXPECT_EQ(cancel.TextLb->text(), "2");
    MessageTimersTestAccess::tick(window);
    MessageTimersTestAccess::tick(window);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(cancel.Timer1->isActive());
    // Running out is not a cancel: the state stays false and the signal is not sent again, so
    // pressed keeps the 1 from the click.
    EXPECT_FALSE(window.cancelState());
    EXPECT_EQ(pressed, 1);
}

TEST(MsgListF, ShowsAndEmptiesTheSystemMessages) {
    ProjectModel model;
    model.SysMsgList.add("01.02.2026 10:00:00 >eins");
    model.SysMsgList.add("01.02.2026 10:00:05 >zwei");
    TMsgListF window(model);
    MsgListFControls ui(window);
    window.show();
    EXPECT_EQ(ui.MsgBoxMe->toPlainText(), "01.02.2026 10:00:00 >eins\n01.02.2026 10:00:05 >zwei");
    EXPECT_FALSE(ui.DelBtn->isHidden());
    // The other entry shows a text that is empty here and hides the delete button, so the system
    // messages cannot be deleted from it.
    ui.MsgAuswCB->setCurrentIndex(1);
    EXPECT_EQ(ui.MsgBoxMe->toPlainText(), "");
    EXPECT_TRUE(ui.DelBtn->isHidden());
    // Back to the system messages first, as the delete button is hidden under the other entry.
    // Deleting empties both the model's list and the box and leaves the selection at 0.
    ui.MsgAuswCB->setCurrentIndex(0);
    ui.DelBtn->click();
    EXPECT_TRUE(model.SysMsgList.isEmpty());
    EXPECT_EQ(ui.MsgBoxMe->toPlainText(), "");
    EXPECT_EQ(ui.MsgAuswCB->currentIndex(), 0);
}

// Return never deletes the messages: the window opens with "OK" focused, and Return
// closes it wherever the focus is, "Löschen" included (which takes a click or Space).
TEST(MsgListF, ReturnClosesAndKeepsTheMessagesWhereverTheFocusIs) {
    ProjectModel model;
    model.SysMsgList.add("01.02.2026 10:00:00 >eins");
    TMsgListF window(model);
    MsgListFControls ui(window);
    // nullptr stands for the focus the window opens with. The element type is spelled out because
    // the pointers are of different widget classes and none could be deduced.
    for (QWidget* focus : std::initializer_list<QWidget*>{nullptr, ui.MsgBoxMe, ui.DelBtn, ui.OKBtn}) {
        SCOPED_TRACE(focus ? focus->objectName().toStdString() : "as opened");
        window.show();
        window.activateWindow();
        // Keyboard focus belongs to the active window. Without this wait focusWidget() could still
        // be null and the key would have no receiver.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        if (focus)
            focus->setFocus();
        else
            EXPECT_EQ(QApplication::focusWidget(), ui.OKBtn);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(model.SysMsgList.count(), 1);
    }
    // The counter-check: Space on the same button does empty the list, so the count of 1 after
    // Return was not due to a dead button.
    window.show();
    ui.DelBtn->setFocus();
    QTest::keyClick(ui.DelBtn, Qt::Key_Space);
    EXPECT_TRUE(model.SysMsgList.isEmpty());
}

TEST(UpdateHintsF, NewestReleaseFirst) {
    TUpdateHintsF window;
    // The trailing space belongs to the title.
    EXPECT_EQ(window.windowTitle(), "Hinweise zu dieser Version ");
    EXPECT_TRUE(UpdateHintsFControls(window).Memo1->toPlainText().startsWith("Release 201204:"));
}

} // namespace

} // namespace quintor
