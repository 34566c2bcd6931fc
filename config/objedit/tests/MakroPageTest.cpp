// The object editor's macro page and the macro text editor, driven as a user
// would: typed and menu lines, the keyword check, interval and options, the
// variables grid, the start at a faulty line, search and replace.
#include "config/objedit/tests/ObjEditTestSupport.h"
#include "config/objedit/MakroPage.h"
#include "config/objedit/EditorF.h"
#include "config/objedit/FindReplaceF.h"
#include "config/objedit/ObjDefF.h"
#include "testsupport/windows/ObjDefFControls.h"
#include "testsupport/windows/MakroPageControls.h"

#include "testsupport/qt/TempXdg.h"
#include "config/macro/MacroLines.h"
#include "config/macroedit/EditMakroF.h"
#include "config/macroedit/ObjActionF.h"
#include "config/model/NewObject.h"
#include "config/model/ObjectOperations.h"
#include "config/model/TypeTables.h"
#include "testsupport/config/QueuedPrompts.h"
#include "controls/Beep.h"
#include "controls/ModalRun.h"
#include "testsupport/qt/ListTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Checks that an object's macro lines, variables and run options travel from the model into the
// editor's controls and back. start() builds the request that opens the object editor on a page,
// if wanted at an error position. The tests based on MakroPage fill the lists of the object
// evening, open TObjDefF, work its controls and compare the model after OK or Cancel. Modal
// dialogs go through a hook that uses up one reaction per dialog, so answer() has to be called
// before the click that opens one. The EditorF tests share that model but work on a TEditorF of
// their own.
TDefStart start(int page, int code = 0, int gpos = 0, const QString& msg = {}) {
    TDefStart d;
    d.Page = static_cast<std::uint8_t>(page);
    d.Code = code;
    d.GPos = static_cast<std::uint16_t>(gpos);
    d.Msg = msg;
    return d;
}

// Holds a model with two switches and a macro object, and replaces the modal run of dialogs by a
// hook, so a dialog opened by a click is handled at once instead of waiting for a user.
class MakroPage : public ::testing::Test {
protected:
    MakroPage() {
        PrepareTypedModel(m, prompts);
        lamp = CreateNewObject(m, PlanNewObject(u"Licht_Flur"_s, u"Schalter"_s), u"Licht im Flur"_s);
        lock = CreateNewObject(m, PlanNewObject(u"Haustuer"_s, u"Schalter"_s), {});
        // Both Licht_Flur and Haustuer are created as Schalter; this code is what sets the lock
        // apart, so that the keyword check refuses "öffnen" for Haustuer and accepts it for
        // Licht_Flur.
        lock->DevCode = 1190;
        evening = CreateNewObject(m, PlanNewObject(u"Abend"_s, u"Makro"_s), {});
        SetModalHook([this](QDialog& d) {
            // The reaction is taken out and next_ cleared before it runs, so that it can itself
            // call answer() for a dialog opened from within the first one. Clearing afterwards
            // would wipe out that nested reaction.
            const std::function<int(QDialog&)> act = std::move(next_);
            next_ = {};
            EXPECT_TRUE(act) << "unexpected dialog " << d.windowTitle().toStdString();
            // A dialog nobody expected fails the test and counts as cancelled, so the run goes on
            // instead of hanging.
            if (!act) return int(QDialog::Rejected);
            // Set beforehand so that a reaction which closes nothing yields Rejected and not a
            // result left from earlier. A dialog still visible after the reaction is rejected too,
            // as a modal run ends only with its dialog closed.
            d.setResult(QDialog::Rejected);
            d.show();
            act(d);
            if (d.isVisible()) d.reject();
            return d.result();
        });
    }
    ~MakroPage() override {
        // The hook captures this fixture, so it has to go before the fixture does.
        SetModalHook({});
        m.setPrompts(nullptr);
    }
    // Wraps a reaction for one dialog class. If another dialog appears, the expectation fails, the
    // reaction is skipped and the hook rejects the dialog. The reaction is copied into the wrapper
    // because it runs long after this call has returned.
    template <class Dialog> void answer(std::function<void(Dialog&)> act) {
        next_ = [act](QDialog& d) {
            auto* dialog = dynamic_cast<Dialog*>(&d);
            EXPECT_TRUE(dialog) << d.windowTitle().toStdString();
            if (dialog) act(*dialog);
            return d.result();
        };
    }

    // Declared ahead of the model, so the temporary folders are in place before the model is built
    // and go after it.
    TempXdgFolders xdg;
    QueuedPrompts prompts;
    ProjectModel m;
    PPSObj lamp, lock, evening;
    std::function<int(QDialog&)> next_;
};

TEST_F(MakroPage, MenuLinesStayReadOnlyAndAreStoredAheadOfTheTypedLines) {
    const QString menu = macrolines::menuLine(u"Licht_Flur einschalten"_s);
    const QString header = macrolines::markerLine(u"SB;AB"_s);
    evening->AnwList.add(menu);
    evening->AnwList.add(header);
    // Typed lines are stored with a leading "-", which the memo does not show. The character 167
    // after it appears in the memo as character 23 and has to turn back into 167 on OK.
    evening->AnwList.add(u"-"_s + QChar(167) + u"erzeugt"_s);
    evening->AnwList.add(u"-Licht_Flur ausschalten"_s);
    TObjDefF f(m, evening, start(2));
    f.show();
    TMakroPage& p = *ObjDefFControls(f).macroPage();
    EXPECT_EQ(ObjDefFControls(f).PageControl->currentWidget(), ObjDefFControls(f).MakroPg);
    EXPECT_EQ(ListTexts(MakroPageControls(p).AutoAnwLB), QStringList({u"Licht_Flur einschalten"_s}));
    EXPECT_TRUE(MakroPageControls(p).AutoAnwLB->isVisible());
    EXPECT_TRUE(MakroPageControls(p).AutoToManBtn->isVisible());
    EXPECT_FALSE(MakroPageControls(p).MakroMenBtn->isEnabled()); // a block is not opened in the menu editor from here
    EXPECT_EQ(MakroPageControls(p).AnwMBox->toPlainText(), QChar(23) + u"erzeugt\nLicht_Flur ausschalten"_s);
    EXPECT_EQ(MakroPageControls(p).ProgAnwLB->count(), 45);
    picture(f, u"TObjDefF-macro"_s);

    MakroPageControls(p).AnwMBox->moveCursor(QTextCursor::End);
    // The trailing blanks are dropped on storing: the list gets "-Licht_Flur umschalten". The menu
    // line and its marker stay in front, unchanged.
    MakroPageControls(p).AnwMBox->insertPlainText(u"\nLicht_Flur umschalten   "_s);
    ObjDefFControls(f).OKBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(evening->AnwList.texts(),
              QStringList({menu, header, u"-"_s + QChar(167) + u"erzeugt"_s, u"-Licht_Flur ausschalten"_s,
                           u"-Licht_Flur umschalten"_s}));

    // Turned into typed lines, the statements join the memo and the block marker goes.
    TObjDefF again(m, evening, start(2));
    again.show();
    MakroPageControls(*ObjDefFControls(again).macroPage()).AutoToManBtn->click();
    EXPECT_FALSE(MakroPageControls(*ObjDefFControls(again).macroPage()).AutoAnwLB->isVisible());
    EXPECT_TRUE(MakroPageControls(*ObjDefFControls(again).macroPage()).MakroMenBtn->isEnabled());
    ObjDefFControls(again).OKBtn->click();
    // The former menu statement now carries the "-" of a typed line and keeps its place ahead of
    // the older typed lines.
    EXPECT_EQ(evening->AnwList.texts(),
              QStringList({u"-Licht_Flur einschalten"_s, u"-"_s + QChar(167) + u"erzeugt"_s,
                           u"-Licht_Flur ausschalten"_s, u"-Licht_Flur umschalten"_s}));
}

TEST_F(MakroPage, AWrongWordForALockKeepsTheEditorOpenWithTheLinesStored) {
    TObjDefF f(m, evening, start(2));
    f.show();
    MakroPageControls(*ObjDefFControls(f).macroPage()).AnwMBox->setPlainText(u"Licht_Flur einschalten\nHaustuer öffnen"_s);
    ObjDefFControls(f).OKBtn->click();
    EXPECT_EQ(
        prompts.messages,
        QStringList({u"Für das Objekt Haustuer wird das falsche Schlüsselwort \"öffnen\" verwendet."_s}));
    EXPECT_TRUE(f.isVisible());
    EXPECT_NE(f.result(), QDialog::Accepted);
    // The lines are written to the object before the keyword check stops the closing, so the model
    // already holds the refused text while the editor is still open.
    EXPECT_EQ(evening->AnwList.texts(), QStringList({u"-Licht_Flur einschalten"_s, u"-Haustuer öffnen"_s}));
    // Another object passes.
    MakroPageControls(*ObjDefFControls(f).macroPage()).AnwMBox->setPlainText(u"Licht_Flur öffnen"_s);
    ObjDefFControls(f).OKBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(prompts.messages.size(), 1);
}

TEST_F(MakroPage, IntervalAndRunOptionsAreStoredAsTheirCodes) {
    struct Row {
        int execTime, index, stored;
    };
    // The stored interval code is not simply the index in the box: 8192 is shown at index 0 and
    // 256 at index 9, while 3 happens to sit at index 3.
    for (const Row& r : {Row{8192, 0, 0}, Row{3, 3, 4}, Row{256, 9, 256}}) {
        SCOPED_TRACE(r.execTime);
        evening->ExecTime = static_cast<std::uint16_t>(r.execTime);
        // The bit 0x8000 stands for anything the page has no box for. It survives an OK without
        // changes and is lost as soon as a run option is changed.
        evening->ExecEvent = ExecOnChange | 0x8000;
        // Worked out from the stored value instead of being written down, so the expectations hold
        // whether or not ExecOnInput shares a bit with it.
        const bool onInput = evening->ExecEvent & ExecOnInput;
        {
            // Left as shown, both stay as stored.
            TObjDefF f(m, evening, start(2));
            f.show();
            EXPECT_EQ(MakroPageControls(*ObjDefFControls(f).macroPage()).SWCB->currentIndex(), r.index);
            EXPECT_TRUE(MakroPageControls(*ObjDefFControls(f).macroPage()).ChangeExecCB->isChecked());
            EXPECT_FALSE(MakroPageControls(*ObjDefFControls(f).macroPage()).ReceiveExecCB->isChecked());
            // An ASSERT, because the value expected after the change further down is built from
            // onInput.
            ASSERT_EQ(ObjDefFControls(f).InputExecCB->isChecked(), onInput);
            ObjDefFControls(f).OKBtn->click();
            EXPECT_EQ(evening->ExecTime, r.execTime);
            EXPECT_EQ(evening->ExecEvent, ExecOnChange | 0x8000);
        }
        // Another interval chosen is stored as its code; a changed run option stores
        // the options alone (the other bits go).
        TObjDefF f(m, evening, start(2));
        f.show();
        // One entry beyond the one shown, so that the selection really changes in all three rows;
        // an unchanged index would leave the stored code alone.
        MakroPageControls(*ObjDefFControls(f).macroPage()).SWCB->setCurrentIndex(r.index + 1);
        MakroPageControls(*ObjDefFControls(f).macroPage()).ReceiveExecCB->setChecked(true);
        ObjDefFControls(f).OKBtn->click();
        EXPECT_EQ(evening->ExecTime, objectmacro::intervalCode(r.index + 1));
        EXPECT_EQ(evening->ExecEvent, ExecOnReceipt | ExecOnChange | (onInput ? ExecOnInput : 0));
    }
    // The run-on-change warning comes once per program run.
    evening->ExecEvent = 0;
    for (int round = 0; round < 2; ++round) {
        TObjDefF f(m, evening, start(2));
        f.show();
        // A real mouse click, because setChecked would emit toggled but not clicked.
        QTest::mouseClick(MakroPageControls(*ObjDefFControls(f).macroPage()).ChangeExecCB, Qt::LeftButton);
        EXPECT_TRUE(MakroPageControls(*ObjDefFControls(f).macroPage()).ChangeExecCB->isChecked());
        ObjDefFControls(f).CancelBtn->click();
    }
    // None is allowed as well as one: the warning may already have been shown earlier in the same
    // program run. Two would mean that the second round warned again.
    ASSERT_LE(prompts.messages.size(), 1);
    if (!prompts.messages.isEmpty()) {
        EXPECT_TRUE(prompts.messages[0].startsWith(u"Wenn diese Option aktiviert ist"_s));
    }
    // The box was checked in both rounds, but Cancel must not bring that into the object.
    EXPECT_EQ(evening->ExecEvent, 0);
}

TEST_F(MakroPage, VariablesFromTheGridWithStatesTimeTableAndTypeCheck) {
    // A variable is stored as name, type and start value, each closed by a semicolon. For a
    // Schalter the start value is the name of a state, here the second one of the lamp's type.
    evening->VarList.add(u"Zaehler;Zahl;0;"_s);
    evening->VarList.add(u"Zustand;Schalter;"_s + StateNames(lamp->TypInfo).value(1) + u';');
    TObjDefF f(m, evening, start(2));
    f.show();
    QTableWidget* grid = MakroPageControls(*ObjDefFControls(f).macroPage()).VGrid;
    ASSERT_EQ(grid->rowCount(), 3); // one empty row at the end
    EXPECT_EQ(grid->item(1, 2)->text(), StateNames(lamp->TypInfo).value(1));
    // Clicking into the start value of a state keeps that state.
    grid->setFocus();
    grid->setCurrentCell(1, 2);
    // Lets pending events run before the state box is looked up in the cell just entered.
    QApplication::processEvents();
    auto* states = grid->findChild<QComboBox*>(u"StartwCBox"_s);
    ASSERT_TRUE(states);
    EXPECT_EQ(states->currentText(), StateNames(lamp->TypInfo).value(1));
    // Leaving the cell must not replace the start value by the first entry of the state box.
    grid->setCurrentCell(0, 0);
    EXPECT_EQ(grid->item(1, 2)->text(), StateNames(lamp->TypInfo).value(1));
    // A new variable gets a row of its own below.
    grid->setItem(2, 0, new QTableWidgetItem(u"Zeittabelle"_s));
    EXPECT_EQ(grid->rowCount(), 4);
    grid->setItem(3, 0, new QTableWidgetItem(u"Ohne"_s));
    picture(f, u"TObjDefF-macro-variables"_s);
    ObjDefFControls(f).OKBtn->click();
    EXPECT_EQ(prompts.messages, QStringList({u"Typ der Variablen muss angegeben werden"_s}));
    EXPECT_TRUE(f.isVisible());
    // The refusal puts the cursor where the entry is missing: row 2, type column 1. One row is
    // reported per OK, so with row 2 completed the next click stops at row 3.
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->currentColumn(), 1);
    grid->setItem(2, 1, new QTableWidgetItem(u"Zahl"_s));
    ObjDefFControls(f).OKBtn->click();
    EXPECT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(grid->currentRow(), 3);
    grid->setItem(3, 1, new QTableWidgetItem(u"Zeichen"_s));
    ObjDefFControls(f).OKBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(
        evening->VarList.texts(),
        QStringList({u"Zaehler;Zahl;0;"_s, u"Zustand;Schalter;"_s + StateNames(lamp->TypInfo).value(1) + u';',
                     u"Ohne;Zeichen;;"_s}));
    // The variable named Zeittabelle goes into SysVars and is left out of VarList, which therefore
    // has three entries for four filled rows. "Ohne" has no start value, hence the two semicolons
    // at its end.
    EXPECT_EQ(evening->SysVars, u"Zeittabelle&4&1&0&1&"_s);
    // The deleted row goes.
    TObjDefF again(m, evening, start(2));
    again.show();
    // The delete button works on the current row, here Zaehler. Zustand moves up to first place
    // and Ohne stays behind it.
    MakroPageControls(*ObjDefFControls(again).macroPage()).VGrid->setCurrentCell(0, 0);
    MakroPageControls(*ObjDefFControls(again).macroPage()).DelVarBtn->click();
    ObjDefFControls(again).OKBtn->click();
    EXPECT_EQ(evening->VarList.count(), 2);
    EXPECT_EQ(evening->VarList.text(0).section(u';', 0, 0), u"Zustand"_s);
}

TEST_F(MakroPage, LockedPagesHideTheirTabs) {
    TObjDefF f(m, evening, start(2));
    // The start request names the macro page, but a locked page cannot be current, so the editor
    // falls back to AllgemeinPg.
    f.setAccessMask(0x10);
    f.show();
    EXPECT_FALSE(ObjDefFControls(f).PageControl->isTabVisible(ObjDefFControls(f).PageControl->indexOf(ObjDefFControls(f).MakroPg)));
    EXPECT_EQ(ObjDefFControls(f).PageControl->currentWidget(), ObjDefFControls(f).AllgemeinPg);
    // A new mask replaces the old one: without the bit 0x10 the macro tab returns, while 0x20 now
    // hides the general page and pushes the current page the other way.
    f.setAccessMask(0x20);
    EXPECT_TRUE(ObjDefFControls(f).PageControl->isTabVisible(ObjDefFControls(f).PageControl->indexOf(ObjDefFControls(f).MakroPg)));
    EXPECT_FALSE(ObjDefFControls(f).PageControl->isTabVisible(ObjDefFControls(f).PageControl->indexOf(ObjDefFControls(f).AllgemeinPg)));
    EXPECT_EQ(ObjDefFControls(f).PageControl->currentWidget(), ObjDefFControls(f).MakroPg);
}

TEST_F(MakroPage, AltKeysWalkTheVariablesGrid) {
    int beeps = 0;
    SetBeepHook([&beeps](BeepKind) { ++beeps; });
    evening->VarList.add(u"Zaehler;Zahl;0;"_s);
    TObjDefF f(m, evening, start(2));
    f.show();
    f.activateWindow();
    // Key presses go to the focus widget, and there is none to rely on until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTableWidget* grid = MakroPageControls(*ObjDefFControls(f).macroPage()).VGrid;
    // Sends the key to whatever has the focus at that moment, since the key before may have moved
    // it, and returns the cell that is current afterwards as row and column.
    auto alt = [&](Qt::Key key) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &f;
        QTest::keyClick(target, key, Qt::AltModifier);
        return std::pair{grid->currentRow(), grid->currentColumn()};
    };
    using Cell = std::pair<int, int>;
    // Alt+V enters the grid at its first cell. Alt+X then goes through the three columns and on to
    // the first cell of the next row, the empty one kept at the end.
    EXPECT_EQ(alt(Qt::Key_V), Cell(0, 0));
    EXPECT_EQ(alt(Qt::Key_X), Cell(0, 1));
    EXPECT_EQ(alt(Qt::Key_X), Cell(0, 2));
    EXPECT_EQ(alt(Qt::Key_X), Cell(1, 0));
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(alt(Qt::Key_X), Cell(1, 0)); // no name: it beeps and stays
    EXPECT_EQ(beeps, 1);
    // Alt+Y goes from (1, 0) to the start of the row above, not to its last column, and stays at
    // (0, 0) once there.
    EXPECT_EQ(alt(Qt::Key_Y), Cell(0, 0));
    EXPECT_EQ(alt(Qt::Key_Y), Cell(0, 0));
    // The hook refers to the local counter and must not stay set beyond it.
    SetBeepHook({});
}

TEST_F(MakroPage, AFaultyLineIsSelectedWithItsMessageShown) {
    for (const char16_t* line : {u"-Licht_Flur einschalten", u"-", u"-Licht_Flur tanzen", u"-// Ende"})
        evening->AnwList.add(QString::fromUtf16(line));
    // The menu line stands first in the list but not in the memo, whose lines begin with
    // "Licht_Flur einschalten".
    evening->AnwList.insert(0, macrolines::menuLine(u"Licht_Flur ausschalten"_s));
    // With code 2, GPos is a line: 3 is "Licht_Flur tanzen", as the empty second line of the memo
    // counts too. The request says page 1, yet the macro page is the one that opens.
    TObjDefF f(m, evening, start(1, 2, 3, u"Syntaxfehler in Zeile: Licht_Flur tanzen"_s));
    f.show();
    TMakroPage& p = *ObjDefFControls(f).macroPage();
    EXPECT_EQ(ObjDefFControls(f).PageControl->currentWidget(), ObjDefFControls(f).MakroPg);
    EXPECT_EQ(MakroPageControls(p).AnwMBox->textCursor().selectedText(), u"Licht_Flur tanzen"_s);
    EXPECT_TRUE(MakroPageControls(p).PgmErrPn->isVisible());
    EXPECT_FALSE(MakroPageControls(p).VarDefPn->isVisible());
    EXPECT_EQ(MakroPageControls(p).PgmErrLb->text(), u"Syntaxfehler in Zeile: Licht_Flur tanzen"_s);
    // The line has 17 characters and the caret stands behind the last one, which makes column 18
    // when counting from 1.
    EXPECT_EQ(MakroPageControls(p).CursorPosLb->text(), u"3/18"_s);
    picture(f, u"TObjDefF-macro-error"_s);
    // The message and the variables take turns: closing the message brings the variables panel
    // back.
    MakroPageControls(p).CloseMsgPanelBt->click();
    EXPECT_FALSE(MakroPageControls(p).PgmErrPn->isVisible());
    EXPECT_TRUE(MakroPageControls(p).VarDefPn->isVisible());
    // Code 1: from the position to the end of its line.
    TObjDefF g(m, evening, start(1, 1, 3));
    g.show();
    // With code 1, GPos is a character offset counted from 0, so 3 skips "Lic" and the selection
    // runs from the "h" to the end of that line.
    EXPECT_EQ(MakroPageControls(*ObjDefFControls(g).macroPage()).AnwMBox->textCursor().selectedText(), u"ht_Flur einschalten"_s);
    // ROW 0 (a menu line) selects nothing.
    TObjDefF h(m, evening, start(1, 2, 0, u"x"_s));
    h.show();
    EXPECT_FALSE(MakroPageControls(*ObjDefFControls(h).macroPage()).AnwMBox->textCursor().hasSelection());
    EXPECT_TRUE(MakroPageControls(*ObjDefFControls(h).macroPage()).PgmErrPn->isVisible());
}

TEST_F(MakroPage, PickListsPutNamesAndWordsAtTheCaret) {
    // A variable of another object is offered in the pick list with its object's name in front, as
    // "Licht_Flur.Merker".
    lamp->VarList.add(u"Merker;Zahl;0;"_s);
    TObjDefF f(m, evening, start(2));
    f.show();
    TMakroPage& p = *ObjDefFControls(f).macroPage();
    MakroPageControls(p).ProgObjBtn->click();
    ASSERT_TRUE(MakroPageControls(p).ProgLB->isVisible());
    EXPECT_TRUE(ListTexts(MakroPageControls(p).ProgLB).contains(u"Licht_Flur.Merker"_s));
    // Raises the list's signal directly, which spares working out where the item lies on the
    // screen. Picking an entry also closes the list.
    MakroPageControls(p).ProgLB->itemClicked(MakroPageControls(p).ProgLB->findItems(u"Licht_Flur"_s, Qt::MatchExactly).value(0));
    EXPECT_FALSE(MakroPageControls(p).ProgLB->isVisible());
    MakroPageControls(p).ProgAnwBtn->click();
    ASSERT_TRUE(MakroPageControls(p).ProgAnwLB->isVisible());
    const QString word = MakroPageControls(p).ProgAnwLB->item(0)->text();
    MakroPageControls(p).ProgAnwLB->itemClicked(MakroPageControls(p).ProgAnwLB->item(0));
    // The second pick lands right behind the first: the texts are inserted as they stand, with
    // nothing put between them.
    EXPECT_EQ(MakroPageControls(p).AnwMBox->toPlainText(), u"Licht_Flur"_s + word);
    MakroPageControls(p).ProgAnwBtn->click();
    // Escape would normally close a QDialog. While a pick list is open it must close the list only
    // and leave the object editor standing.
    QTest::keyClick(MakroPageControls(p).AnwMBox, Qt::Key_Escape);
    EXPECT_FALSE(MakroPageControls(p).ProgAnwLB->isVisible());
    EXPECT_TRUE(f.isVisible());
}

TEST_F(MakroPage, TheTextEditorTakesAndGivesBackTheMemo) {
    m.EinstData.AktFont = u"DejaVu Sans Mono"_s;
    m.EinstData.AktFontSize = 13;
    m.EinstData.AktFontColor = 0x0000FF; // red, stored as BGR
    m.EinstData.EditWinHeight = 0;       // the designed size
    evening->AnwList.add(u"-Licht_Flur einschalten"_s);
    TObjDefF f(m, evening, start(2));
    f.show();
    TMakroPage& p = *ObjDefFControls(f).macroPage();
    // The text editor starts at the memo's caret. The end of "Licht_Flur einschalten" is position
    // 22, which is checked inside the dialog.
    MakroPageControls(p).AnwMBox->moveCursor(QTextCursor::End);
    answer<TEditorF>([](TEditorF& e) {
        EXPECT_EQ(e.windowTitle(), u"Editor [Abend]"_s);
        EXPECT_EQ(child<QPlainTextEdit>(e, "AnwMBox")->font().pointSize(), 13);
        EXPECT_EQ(child<QPlainTextEdit>(e, "AnwMBox")->palette().color(QPalette::Text), QColor(255, 0, 0));
        EXPECT_EQ(e.size(), QSize(720, 480));
        EXPECT_EQ(e.caretPosition(), 22);
        EXPECT_EQ(child<QListWidget>(e, "ProgAnwLB")->count(), 45);
        child<QPlainTextEdit>(e, "AnwMBox")->insertPlainText(u"\nLicht_Flur ausschalten"_s);
        // The caret is behind the 22 characters of the second line, so the column shown is 23.
        EXPECT_EQ(child<QLabel>(e, "CursorPosPn")->text(), u"2 / 23"_s);
        picture(e, u"TEditorF"_s);
        // Resized before OK, so that the new size is what the settings receive and the next
        // opening uses.
        e.resize(800, 500);
        child<QPushButton>(e, "OKBtn")->click();
    });
    // Mouse events of a text edit arrive at its viewport, so the double click has to be sent
    // there.
    QTest::mouseDClick(MakroPageControls(p).AnwMBox->viewport(), Qt::LeftButton);
    EXPECT_EQ(MakroPageControls(p).AnwMBox->toPlainText(), u"Licht_Flur einschalten\nLicht_Flur ausschalten"_s);
    // The caret comes back too: 22 characters, one line break and 22 more give 45.
    EXPECT_EQ(MakroPageControls(p).AnwMBox->textCursor().position(), 45);
    EXPECT_EQ(m.EinstData.EditWinHeight, 500);
    EXPECT_EQ(m.EinstData.EditWinWidth, 800);
    // Cancel keeps the memo.
    answer<TEditorF>([](TEditorF& e) {
        EXPECT_EQ(e.size(), QSize(800, 500)); // the stored size
        child<QPlainTextEdit>(e, "AnwMBox")->clear();
        child<QPushButton>(e, "CancelBtn")->click();
    });
    MakroPageControls(p).EditBtn->click();
    EXPECT_EQ(MakroPageControls(p).AnwMBox->toPlainText(), u"Licht_Flur einschalten\nLicht_Flur ausschalten"_s);
}

TEST_F(MakroPage, TheMenuEditorAddsAStatementThatStaysReadOnly) {
    evening->AnwList.add(u"-// getippt"_s);
    TObjDefF f(m, evening, start(2));
    f.show();
    TMakroPage& p = *ObjDefFControls(f).macroPage();
    // Makes the memo differ from the object, which knows only the first line. If the page did not
    // store the memo before opening the menu editor, the second line would be lost on return.
    MakroPageControls(p).AnwMBox->setPlainText(u"// getippt\nLicht_Flur ausschalten"_s);
    answer<TEditMakroF>([this](TEditMakroF& e) {
        // Queued from inside the outer reaction: choosing the object below opens the action
        // dialog, which needs a reaction of its own.
        answer<TObjActionF>([](TObjActionF& d) {
            const int at = d.actionList()->findText(u" einschalten"_s);
            d.actionList()->setCurrentIndex(at);
            // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
            // signal is raised by hand here and for the object box.
            emit d.actionList()->activated(at);
            d.accept();
        });
        const int at = e.objectBox()->findText(u"Licht_Flur"_s);
        // A failed ASSERT leaves only this reaction; the hook then rejects the dialog that is
        // still open.
        ASSERT_GE(at, 0);
        e.objectBox()->setCurrentIndex(at);
        emit e.objectBox()->activated(at);
        EXPECT_EQ(e.statementList().lines(), QStringList({u"Licht_Flur einschalten"_s}));
        e.accept();
    });
    MakroPageControls(p).MakroMenBtn->click();
    EXPECT_EQ(ListTexts(MakroPageControls(p).AutoAnwLB), QStringList({u"Licht_Flur einschalten"_s}));
    // The typed lines, stored before the menu editor opened, come back.
    EXPECT_EQ(MakroPageControls(p).AnwMBox->toPlainText(), u"// getippt\nLicht_Flur ausschalten"_s);
    ObjDefFControls(f).OKBtn->click();
    // The new statement is stored as a menu line, ahead of the typed lines, although it was added
    // after them.
    EXPECT_EQ(evening->AnwList.texts(), QStringList({macrolines::menuLine(u"Licht_Flur einschalten"_s),
                                                     u"-// getippt"_s, u"-Licht_Flur ausschalten"_s}));
}

TEST_F(MakroPage, CancelPutsBackWhatTheMenuEditorWrote) {
    evening->AnwList.add(u"-// getippt"_s);
    // Taken before the editor opens, as the state that Cancel has to bring back.
    const QStringList before = evening->AnwList.texts();
    TObjDefF f(m, evening, start(2));
    f.show();
    MakroPageControls(*ObjDefFControls(f).macroPage()).AnwMBox->setPlainText(u"anders"_s);
    answer<TEditMakroF>([](TEditMakroF& e) { e.accept(); });
    MakroPageControls(*ObjDefFControls(f).macroPage()).MakroMenBtn->click();
    // Opening the menu editor has already written "anders" into the object, so Cancel cannot just
    // drop the controls; it has to put the old lines back.
    EXPECT_NE(evening->AnwList.texts(), before);
    ObjDefFControls(f).CancelBtn->click();
    EXPECT_EQ(evening->AnwList.texts(), before);
}

// Adds a text editor that stands alone, with four lines in which "Licht" occurs at offsets 0, 14
// and 27, the last time as the beginning of "Lichtschalter". The base class is built first and
// destroyed last, so the model outlives the editor using it.
class EditorF : public MakroPage {
protected:
    EditorF() : editor(m) {
        editor.setLines({u"Licht an"_s, u"wenn Licht dann"_s, u"  Lichtschalter aus"_s, u"endewenn"_s});
        editor.show();
    }
    QString selected() const { return child<QPlainTextEdit>(editor, "AnwMBox")->textCursor().selectedText(); }
    // Both dialogs are of the same class and children of the editor, so only the object name tells
    // them apart.
    TFindReplaceF& findDialog() { return *child<TFindReplaceF>(editor, "FindDialog"); }
    TFindReplaceF& replaceDialog() { return *child<TFindReplaceF>(editor, "ReplaceDialog"); }
    TEditorF editor;
};

TEST_F(EditorF, SearchFindsFromTheStartAndClosesWhenNothingIsLeft) {
    editor.setCaretPosition(20);
    child<QPushButton>(editor, "SearchBtn")->click();
    ASSERT_TRUE(findDialog().isVisible());
    // Opening the search moves the caret from 20 to the start; otherwise the match at offset 0
    // would be passed over.
    EXPECT_EQ(editor.caretPosition(), 0);
    QTest::keyClicks(child<QLineEdit>(findDialog(), "FindEdt"), u"licht"_s);
    picture(findDialog(), u"TEditorF-find"_s);
    child<QPushButton>(findDialog(), "FindNextBtn")->click();
    EXPECT_EQ(child<QPlainTextEdit>(editor, "AnwMBox")->textCursor().selectionStart(), 0); // a match at the very start
    child<QCheckBox>(findDialog(), "WholeWordCB")->setChecked(true);
    child<QCheckBox>(findDialog(), "MatchCaseCB")->setChecked(true);
    child<QLineEdit>(findDialog(), "FindEdt")->setText(u"Licht"_s);
    child<QPushButton>(findDialog(), "FindNextBtn")->click();
    // The search goes on behind the selection at 0 to 5. The second line starts at 9, and "wenn "
    // takes five characters, which gives 14.
    EXPECT_EQ(child<QPlainTextEdit>(editor, "AnwMBox")->textCursor().selectionStart(), 14); // "wenn Licht", not "Lichtschalter"
    const int at = child<QPlainTextEdit>(editor, "AnwMBox")->textCursor().selectionStart();
    // Only "Lichtschalter" follows, which is no whole word. The search does not wrap round to the
    // first match but closes the dialog.
    child<QPushButton>(findDialog(), "FindNextBtn")->click();
    EXPECT_FALSE(findDialog().isVisible());
    EXPECT_EQ(child<QPlainTextEdit>(editor, "AnwMBox")->textCursor().selectionStart(), at); // the selection stays
    // F3 repeats the last search from the selection's end.
    editor.setCaretPosition(0);
    QTest::keyClick(child<QPlainTextEdit>(editor, "AnwMBox"), Qt::Key_F3);
    EXPECT_EQ(selected(), u"Licht"_s);
    EXPECT_EQ(child<QPlainTextEdit>(editor, "AnwMBox")->textCursor().selectionStart(), 0);
}

TEST_F(EditorF, ReplaceOneAndAll) {
    child<QPushButton>(editor, "ReplaceBtn")->click();
    ASSERT_TRUE(replaceDialog().isVisible());
    child<QLineEdit>(replaceDialog(), "FindEdt")->setText(u"Licht"_s);
    child<QLineEdit>(replaceDialog(), "ReplaceEdt")->setText(u"Lampe"_s);
    picture(replaceDialog(), u"TEditorF-replace"_s);
    child<QPushButton>(replaceDialog(), "FindNextBtn")->click();
    EXPECT_EQ(child<QPlainTextEdit>(editor, "AnwMBox")->textCursor().selectionStart(), 0);
    // Replaces the match selected by the search before. "Lampe" is as long as "Licht", so the
    // later offsets do not shift.
    child<QPushButton>(replaceDialog(), "ReplaceBtn")->click();
    EXPECT_EQ(editor.lines().value(0), u"Lampe an"_s);
    EXPECT_EQ(editor.caretPosition(), 5);      // after the inserted text
    child<QPushButton>(replaceDialog(), "ReplaceBtn")->click(); // no selection: the next match is replaced
    EXPECT_EQ(editor.lines().value(1), u"wenn Lampe dann"_s);
    // A replacement holding the search text ends.
    child<QLineEdit>(replaceDialog(), "ReplaceEdt")->setText(u"LichtLicht"_s);
    editor.setCaretPosition(0);
    // Without flags the search ignores case, so "licht" finds the one match left, in
    // "Lichtschalter". The search must go on behind the inserted text, or it would keep finding
    // "Licht" in its own replacement.
    EXPECT_EQ(editor.replaceAll(u"licht"_s, u"LichtLicht"_s, {}), 1);
    EXPECT_EQ(editor.lines().value(2), u"  LichtLichtschalter aus"_s);
    // The caret is now in the third line, behind both places where "Lampe" stands. Back at the
    // start, the same call finds the two of them.
    EXPECT_EQ(editor.replaceAll(u"Lampe"_s, u"Licht"_s, QTextDocument::FindCaseSensitively),
              0); // from the caret on
    editor.setCaretPosition(0);
    EXPECT_EQ(editor.replaceAll(u"Lampe"_s, u"Licht"_s, QTextDocument::FindCaseSensitively), 2);
}

TEST_F(EditorF, ObjectListHoldsVariablesOfUnusedObjectsButNotTheirNames) {
    // An object not in use loses its own entry in the list, while its variables can still be
    // picked. Abend is in use and appears under its name.
    lamp->Used = false;
    lamp->VarList.add(u"Merker;Zahl;0;"_s);
    child<QPushButton>(editor, "ObjVarsBtn")->click();
    QStringList listed;
    for (int i = 0; i < child<QListWidget>(editor, "ProgLB")->count(); ++i)
        listed << child<QListWidget>(editor, "ProgLB")->item(i)->text();
    EXPECT_TRUE(listed.contains(u"Licht_Flur.Merker"_s));
    EXPECT_FALSE(listed.contains(u"Licht_Flur"_s));
    EXPECT_TRUE(listed.contains(u"Abend"_s));
    editor.setCaretPosition(0);
    child<QListWidget>(editor, "ProgLB")->itemClicked(child<QListWidget>(editor, "ProgLB")->findItems(u"Licht_Flur.Merker"_s, Qt::MatchExactly).value(0));
    // Inserted at the caret, position 0, directly in front of the existing text.
    EXPECT_EQ(editor.lines().value(0), u"Licht_Flur.MerkerLicht an"_s);
    EXPECT_FALSE(child<QListWidget>(editor, "ProgLB")->isVisible());
    // The list is emptied when it closes, not just hidden.
    EXPECT_EQ(child<QListWidget>(editor, "ProgLB")->count(), 0);
    child<QPushButton>(editor, "AnwBtn")->click();
    EXPECT_TRUE(child<QListWidget>(editor, "ProgAnwLB")->isVisible());
    // As on the macro page, Escape closes the open pick list and leaves the editor itself open.
    QTest::keyClick(child<QPlainTextEdit>(editor, "AnwMBox"), Qt::Key_Escape);
    EXPECT_FALSE(child<QListWidget>(editor, "ProgAnwLB")->isVisible());
    EXPECT_TRUE(editor.isVisible());
}

} // namespace

} // namespace quintor
