// The message windows, stepped by their timer ticks.

#include "config/editor/CancelF.h"
#include "config/editor/MsgListF.h"
#include "config/editor/ShowMesF.h"
#include "config/editor/UpdateHintsF.h"
#include "config/model/ProjectModel.h"
#include "testsupport/qt/GuiTestApp.h"
#include "testsupport/qt/ScriptedDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

TEST(ShowMesF, ClosesAfterItsTicks) {
    struct Row {
        int mode;
        int tics;
        bool toSysList;
        bool okVisible;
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
        model.SysMsgList.add("alt");
        TShowMesF window(model);
        window.ShowPgmMessage("Übertragung läuft", r.mode, r.tics, r.toSysList);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.MsgTextLb->text(), "Übertragung läuft");
        EXPECT_EQ(!window.OKBtn->isHidden(), r.okVisible);
        EXPECT_EQ(window.Timer1->isActive(), r.tics > 0);
        EXPECT_EQ(window.Timer1->interval(), 100);
        if (r.toSysList) {
            ASSERT_EQ(model.SysMsgList.count(), 2);
            EXPECT_TRUE(model.SysMsgList.text(1).endsWith(" >Übertragung läuft"));
        } else {
            EXPECT_EQ(model.SysMsgList.count(), 1);
        }
        if (r.closesAfter > 0) {
            for (int i = 1; i < r.closesAfter; ++i)
                window.Timer1Timer();
            EXPECT_TRUE(window.isVisible());
            window.Timer1Timer();
            EXPECT_FALSE(window.isVisible());
            EXPECT_FALSE(window.Timer1->isActive());
        }
        window.hide();
    }
}

TEST(ShowMesF, ModalMessageAnswersOkOrTimesOut) {
    ProjectModel model;
    TShowMesF window(model);
    QWidget mainWindow;
    window.MainWindow = &mainWindow;
    ScriptedDialogs script;
    script.expect([](QDialog& d) { static_cast<TShowMesF&>(d).OKBtn->click(); });
    EXPECT_TRUE(window.ShowPgmModal("Weiter?", 0));
    EXPECT_TRUE(mainWindow.isVisible());

    script.expect([](QDialog& d) {
        auto& w = static_cast<TShowMesF&>(d);
        EXPECT_TRUE(w.Timer1->isActive());
        for (int i = 0; i < 4; ++i)
            w.Timer1Timer();
    });
    EXPECT_FALSE(window.ShowPgmModal("Weiter?", 3));
}

TEST(CancelF, CancelTellsTheParentAndCountDownCloses) {
    TCancelF window;
    int pressed = 0;
    QObject::connect(&window, &TCancelF::cancelPressed, [&pressed] { ++pressed; });
    window.Text = "Gerät wird gesucht";
    window.show();
    EXPECT_EQ(window.TextLb->text(), "Gerät wird gesucht");
    window.setWindowTitle("Suche");
    window.CancelBt->click();
    EXPECT_TRUE(window.Canceled);
    EXPECT_TRUE(window.CancelState);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Meldung");
    EXPECT_EQ(pressed, 1);

    window.show();
    EXPECT_FALSE(window.CancelState);
    window.CountDown = 3;
    window.StartTimer();
    window.Timer1Timer();
    EXPECT_EQ(window.TextLb->text(), "2");
    window.Timer1Timer();
    window.Timer1Timer();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.Timer1->isActive());
    EXPECT_FALSE(window.CancelState);
    EXPECT_EQ(pressed, 1);
}

TEST(MsgListF, ShowsAndEmptiesTheSystemMessages) {
    ProjectModel model;
    model.SysMsgList.add("01.02.2026 10:00:00 >eins");
    model.SysMsgList.add("01.02.2026 10:00:05 >zwei");
    TMsgListF window(model);
    window.show();
    EXPECT_EQ(window.MsgBoxMe->toPlainText(), "01.02.2026 10:00:00 >eins\n01.02.2026 10:00:05 >zwei");
    EXPECT_FALSE(window.DelBtn->isHidden());
    window.MsgAuswCB->setCurrentIndex(1);
    EXPECT_EQ(window.MsgBoxMe->toPlainText(), "");
    EXPECT_TRUE(window.DelBtn->isHidden());
    window.MsgAuswCB->setCurrentIndex(0);
    window.DelBtn->click();
    EXPECT_TRUE(model.SysMsgList.isEmpty());
    EXPECT_EQ(window.MsgBoxMe->toPlainText(), "");
    EXPECT_EQ(window.MsgAuswCB->currentIndex(), 0);
}

TEST(UpdateHintsF, NewestReleaseFirst) {
    TUpdateHintsF window;
    EXPECT_EQ(window.windowTitle(), "Hinweise zu dieser Version ");
    EXPECT_TRUE(window.Memo1->toPlainText().startsWith("Release 201204:"));
}

} // namespace
