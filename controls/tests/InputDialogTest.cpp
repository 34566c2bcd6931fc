// The general input dialog by kind, the text prompt on it, and the list helpers.

#include "controls/InputDialog.h"
#include "controls/Beep.h"
#include "controls/ExtListBox.h"
#include "controls/ExtMemo.h"
#include "controls/InputText.h"
#include "testsupport/qt/GuiTestApp.h"
#include "testsupport/qt/ScriptedDialogs.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>

namespace {

class InputDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetBeepHook([](BeepKind) {});
    }
    void TearDown() override { SetBeepHook({}); }
    TEingabeF dialog;
};

TEST_F(InputDialogTest, KindsGiveTheFieldItsModeAndLength) {
    struct Row {
        int kind;
        int anz;
        int mode;
        int maxcnt;
    };
    const std::vector<Row> rows = {
        {0, 12, 0, 12},   {10, 5, 1, 32},
        {11, 5, 3, 32},   {17, 5, 7, 32},
        {20, 5, 6, 32},   {30, 8, 9, 8},
        {31, 5, 10, 32},  {32, 9, 2, 9},
        {35, 9, 5, 9},    {39, 4, 11, 4},
        {42, 32, 12, 32}, {45, 6, 45, 6},
        {13, 7, 13, 7},   {0x10005, 0x10005, 0, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        dialog.InpArt = r.kind == 0x10005 ? 0 : r.kind;
        dialog.InpAnz = r.anz;
        dialog.Init();
        EXPECT_EQ(dialog.EingFeld->mode(), r.mode);
        EXPECT_EQ(dialog.EingFeld->maxCount(), r.maxcnt);
    }
    // Kinds 1..9 keep the previous use's mode.
    dialog.InpArt = 4;
    dialog.Init();
    EXPECT_EQ(dialog.EingFeld->mode(), 0);
}

TEST_F(InputDialogTest, ObjectNameKindExplainsTheRejectedCharacter) {
    dialog.InpArt = 31;
    dialog.InpStr = "Lampe";
    dialog.InpBez = "Name:";
    dialog.Init();
    dialog.show();
    EXPECT_EQ(dialog.BezLb->text(), "Name:");
    EXPECT_EQ(dialog.EingFeld->text(), "Lampe");
    EXPECT_TRUE(dialog.UsrInpLBox->isHidden());
    dialog.EingFeld->end(false);
    TypeChar(dialog.EingFeld, u' ');
    EXPECT_EQ(dialog.StatusBar->currentMessage(), TEingabeF::invalidObjectNameText());
    TypeChar(dialog.EingFeld, u'2');
    EXPECT_EQ(dialog.StatusBar->currentMessage(), "");
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.InpStr, "Lampe2");

    dialog.InpArt = 10;
    dialog.InpStr.clear();
    dialog.Init();
    dialog.show();
    TypeText(dialog.EingFeld, "a!");
    EXPECT_EQ(dialog.StatusBar->currentMessage(), TEingabeF::invalidCharacterText());
    dialog.CancelBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.InpArt, 0);
    EXPECT_EQ(dialog.InpStr, "");
}

TEST_F(InputDialogTest, ListKindsReturnTheChosenIndex) {
    for (int kind : {90, 95, 100}) {
        SCOPED_TRACE(kind);
        dialog.UsrInpLBox->clear();
        dialog.UsrInpLBox->addItems({"aus", "an", "halb"});
        dialog.InpArt = kind;
        dialog.InpWert = 7;
        dialog.Init();
        dialog.show();
        EXPECT_FALSE(dialog.UsrInpLBox->isHidden());
        EXPECT_TRUE(dialog.EingFeld->isHidden());
        dialog.OKBtn->click();
        EXPECT_EQ(dialog.InpWert, -1); // nothing chosen
        dialog.show();
        dialog.UsrInpLBox->setCurrentRow(2);
        dialog.OKBtn->click();
        EXPECT_EQ(dialog.InpWert, 2);
    }
    // Enter in the list reports the choice.
    QSignalSpy chosen(&dialog, &TEingabeF::inputChosen);
    dialog.show();
    dialog.UsrInpLBox->setCurrentRow(1);
    PressKey(dialog.UsrInpLBox, Qt::Key_Return);
    EXPECT_EQ(dialog.InpWert, 1);
    EXPECT_EQ(chosen.count(), 1);
    dialog.hide();
}

TEST_F(InputDialogTest, SpinKindStartsAtTheValueAndReturnsIt) {
    dialog.InpArt = 200;
    dialog.MinVal = 0;
    dialog.MaxVal = 100;
    dialog.Step = 2;
    dialog.InpWert = 10;
    dialog.Init();
    dialog.show();
    EXPECT_FALSE(dialog.ValueSE->isHidden());
    EXPECT_EQ(dialog.ValueSE->value(), 10);
    dialog.ValueSE->stepUp();
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.InpWert, 12);
}

TEST_F(InputDialogTest, InputRequestShowsTheDialogWithoutModality) {
    dialog.InpArt = 0;
    dialog.Init();
    dialog.InputRequest();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    dialog.hide();
}

TEST_F(InputDialogTest, InputTextTrimsOnOkAndClearsOnCancel) {
    ScriptedDialogs script;
    script.expect([](QDialog& d) {
        auto& input = static_cast<TEingabeF&>(d);
        EXPECT_EQ(input.EingFeld->mode(), 10); // object name
        EXPECT_EQ(input.BezLb->text(), "Name:");
        input.EingFeld->end(false);
        TypeText(input.EingFeld, "_2  ");
        input.OKBtn->click();
    });
    QString text = "Licht";
    EXPECT_TRUE(InputText(dialog, "Umbenennen", "Name:", text, 31, 32));
    EXPECT_EQ(text, "Licht_2");
    EXPECT_EQ(dialog.ACaption, "Umbenennen");

    script.expect([](QDialog& d) { static_cast<TEingabeF&>(d).CancelBtn->click(); });
    text = "bleibt nicht";
    EXPECT_FALSE(InputText(dialog, "Umbenennen", "Name:", text, 0, 32));
    EXPECT_EQ(text, "");
}

TEST(ExtListBox, DropMovesTheSelectedEntry) {
    TExtListBox list;
    list.resize(200, 400);
    list.show();
    list.addItems({"a", "b", "c", "d", "e", "f"});
    const int row = list.sizeHintForRow(0);
    list.setCurrentRow(1);
    list.DragDrop(4 * row + row / 2); // onto the row of index 4
    EXPECT_EQ(list.item(3)->text(), "b");
    EXPECT_EQ(list.currentRow(), 3);
    list.setCurrentRow(0);
    list.DragDrop(20 * row); // below the last row
    EXPECT_EQ(list.item(5)->text(), "a");
    list.setCurrentRow(-1);
    list.DragDrop(0); // nothing selected: nothing moves
    EXPECT_EQ(list.item(0)->text(), "c");
}

TEST(ExtMemo, LineQueries) {
    TExtMemo memo;
    memo.setPlainText("eins\nzwei drei\n\nvier");
    EXPECT_EQ(memo.GetIndex(1), 5);
    EXPECT_EQ(memo.GetLine(7), 1);
    EXPECT_EQ(memo.GetLength(7), 9);
    EXPECT_EQ(memo.GetLength(15), 0);
    EXPECT_EQ(memo.GetIndex(9), -1);
}

} // namespace

namespace {

TEST(SystemQueries, KeyStateFollowsPressAndRelease) {
    QWidget target;
    EXPECT_FALSE(IsKeyDown(Qt::Key_F5));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
    EXPECT_TRUE(IsKeyDown(Qt::Key_F5));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &release);
    EXPECT_FALSE(IsKeyDown(Qt::Key_F5));
    EXPECT_GE(TaskbarHeight(), 0);
}

} // namespace
