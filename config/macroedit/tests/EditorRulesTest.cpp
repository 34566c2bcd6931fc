// The menu editor's refusals and questions, answered by a fake of the model's prompts.
#include "config/macroedit/EditMakroF.h"
#include "config/macroedit/ObjActionF.h"
#include "config/macroedit/WennBedF.h"

#include "testsupport/config/MacroProject.h"
#include "testsupport/config/QueuedPrompts.h"

#include "controls/ClockInpE.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Runs the macro editor and its dialogs against a small test project, with the model's questions
// going to a fake that records them and answers Ok. Open stores raw lines in the object "Abend"
// and loads them into the editor, Select marks rows, and the tests then call the editor's
// operations directly. Results are read from the editor's list, the recorded messages or the
// object's stored lines. M is the prefix of a stored menu statement; the editor's list shows the
// text without it. Modal dialogs are answered from zero timers queued before they open.
const QString M = u"-"_s + QChar(28);

class EditorRules : public ::testing::Test {
protected:
    EditorRules() {
        macrotest::FillMacroProject(m);
        m.setPrompts(&prompts);
    }
    // Detaches the fake while it still exists: members go in reverse order, so prompts is
    // destroyed before m.
    ~EditorRules() override { m.setPrompts(nullptr); }

    // The lines have to be in the object before Init, which loads the editor from it.
    TEditMakroF& Open(const QStringList& lines) {
        TPSObj& abend = *m.ObjList.find(u"Abend"_s);
        for (const QString& l : lines)
            abend.AnwList.add(l);
        editor.Init0();
        editor.Init(abend);
        return editor;
    }
    // rows must not be empty, as its first element becomes the current row. NoUpdate keeps that
    // step from replacing the selection just made.
    void Select(std::initializer_list<int> rows) {
        editor.listBox()->clearSelection();
        for (int r : rows)
            editor.listBox()->item(r)->setSelected(true);
        editor.listBox()->setCurrentRow(*rows.begin(), QItemSelectionModel::NoUpdate);
    }

    ProjectModel m;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    TEditMakroF editor{m};
};

// Row 0 alone would leave its wenn-Block-Ende behind and is refused without a question. Rows 0 and
// 2 form a pair, so the editor asks, and the fake's Ok does not count as Yes. Row 3 then goes
// although the fake still never says Yes.
TEST_F(EditorRules, DeletingAskedRefusedAndConfirmed) {
    Open({M + u"wenn Licht eingeschaltet dann"_s, M + u"  Lampe einschalten"_s, M + u"wenn-Block-Ende"_s,
          M + u"warte 5 Sekunden"_s});
    Select({0});
    editor.deleteStatements();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages.last(),
              u"Ungültiges Löschen unvollständiger wenn-Blöcke -  Operation nicht ausgeführt"_s);
    EXPECT_EQ(editor.statementList().count(), 4);
    Select({0, 2});
    editor.deleteStatements(); // the fake answers Ok, not Yes: nothing goes
    EXPECT_EQ(prompts.messages.last(),
              u"Es werden die 2 markierten Anweisungen gelöscht - Wollen Sie das wirklich?"_s);
    EXPECT_EQ(prompts.buttonsShown.back(), MessageButtons::YesNoDefaultNo); // Return keeps
    EXPECT_EQ(editor.statementList().count(), 4);
    Select({3});
    editor.deleteStatements();
    EXPECT_EQ(editor.statementList().lines(), QStringList({u"wenn Licht eingeschaltet dann"_s,
                                                           u"  Lampe einschalten"_s, u"wenn-Block-Ende"_s}));
}

TEST_F(EditorRules, FourthLevelAndInterleavingMovesAreRefused) {
    Open({M + u"wenn A eingeschaltet dann"_s, M + u"  wenn B eingeschaltet dann"_s,
          M + u"    wenn C eingeschaltet dann"_s, M + u"      x"_s, M + u"    wenn-Block-Ende"_s,
          M + u"  wenn-Block-Ende"_s, M + u"wenn-Block-Ende"_s});
    // Row 3 lies inside the blocks of A, B and C, so a condition around it would be the fourth
    // level.
    Select({3});
    editor.addCondition();
    EXPECT_EQ(prompts.messages.last(),
              u"Die maximale Verschachtelungstiefe von wenn-Anweisungen wurde erreicht"_s);
    // Moving "wenn C" up would carry it past "wenn B", leaving the two blocks overlapping instead
    // of nested. This refusal appears in the status line, not as a prompt.
    Select({2});
    editor.moveUp();
    EXPECT_EQ(editor.statusText(),
              u"Wenn-Blöcke dürfen nicht ineinander geschoben werden - Operation nicht ausgeführt"_s);
    EXPECT_EQ(editor.statementList().line(2), u"    wenn C eingeschaltet dann"_s);
    editor.reject();
}

TEST_F(EditorRules, EditingWithoutACaretLineAndAnIncompleteStatementAsk) {
    // With no lines there is no current row to edit.
    Open({});
    editor.editStatement();
    EXPECT_EQ(prompts.messages.last(), u"Kein Eintrag ausgewählt"_s);

    TObjActionF d(m);
    d.Init(m.ObjList.find(u"Abend"_s), *m.ObjList.find(u"Licht"_s), u"Licht"_s, QString());
    d.actionList()->setCurrentIndex(3); // " gleich wie " and no object chosen
    // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's choice
    // would.
    emit d.actionList()->activated(3);
    d.accept();
    EXPECT_EQ(
        prompts.messages.last(),
        u"Diese Anweisung ist unvollständig und wird nicht übernommen.\nSoll das Fenster trotzdem geschlossen werden?"_s);
    EXPECT_TRUE(d.statement().isEmpty());
}

TEST_F(EditorRules, SwitchingTimeAsksForTheDeviceAndKeepsItsEntry) {
    m.ObjList.find(u"Licht"_s)->HdwTyp = 1;
    TWennBedF d(m);
    d.Init(QString());
    bool seen = false;
    // The timer fires inside the modal loop that chooseObject starts, since the test itself is
    // blocked until the choice closes. seen proves that the dialog really opened.
    QTimer::singleShot(0, [&seen] {
        auto* choice = dynamic_cast<TSelectMakroF*>(QApplication::activeModalWidget());
        seen = choice != nullptr;
        if (!choice) return;
        EXPECT_EQ(choice->windowTitle(), u"Schaltzeit des Gerätes"_s);
        choice->list()->setCurrentRow(0);
        choice->accept();
    });
    const int at = d.row(0).objects->findText(u"Schaltdauer"_s);
    d.row(0).objects->setCurrentIndex(at);
    emit d.row(0).objects->activated(at);
    ASSERT_TRUE(seen);
    EXPECT_EQ(d.row(0).objects->currentText(), u"Schaltdauer(Licht)"_s);
    d.row(0).operators->setCurrentIndex(d.row(0).operators->findText(u"groesser"_s));
    d.row(0).time->setText(u"00:10:00"_s);
    d.accept();
    EXPECT_EQ(d.statement(), u"wenn Schaltdauer(Licht) groesser \"00:10:00\" dann"_s);
    // Loading it again adds the entry to the list.
    TWennBedF again(m);
    again.Init(d.statement());
    EXPECT_EQ(again.row(0).objects->currentText(), u"Schaltdauer(Licht)"_s);
    EXPECT_EQ(again.row(0).time->text(), u"00:10:00"_s);
}

// The menu statement inside the device block, "Lampe einschalten", belongs to that block and is
// not listed; just the free "Licht umschalten" is. On accept the free statement moves from sixth
// to first place, and the five block lines follow in their old order.
TEST_F(EditorRules, WholeMacroEditingKeepsDeviceBlocksWholeAfterTheStatements) {
    const QString B = M + QChar(25);
    const QString G = u"-"_s + QChar(23);
    Open({B + u"SB;AB"_s, G + u"WENN Abend EINGESCHALTET DANN"_s, M + u"Lampe einschalten"_s,
          G + u"ENDEWENN"_s, B + u"E"_s, M + u"Licht umschalten"_s});
    EXPECT_EQ(editor.statementList().lines(), QStringList({u"Licht umschalten"_s}));
    editor.accept();
    EXPECT_EQ(m.ObjList.find(u"Abend"_s)->AnwList.texts(),
              QStringList({M + u"Licht umschalten"_s, B + u"SB;AB"_s, G + u"WENN Abend EINGESCHALTET DANN"_s,
                           M + u"Lampe einschalten"_s, G + u"ENDEWENN"_s, B + u"E"_s}));
}

TEST_F(EditorRules, CancelOfTheWholeMacroLeavesTheLinesAsTheyWere) {
    TPSObj& abend = *m.ObjList.find(u"Abend"_s);
    abend.AnwList.add(M + u"Licht einschalten"_s);
    abend.AnwList.add(u"-// getippt"_s);
    const QStringList before = abend.AnwList.texts();
    // Cleared after the setup, so that a change reported later can come only from the editing.
    m.ProjectChanged = false;
    QTimer::singleShot(0, [] {
        auto* e = dynamic_cast<TEditMakroF*>(QApplication::activeModalWidget());
        ASSERT_NE(e, nullptr);
        e->listBox()->item(0)->setSelected(true);
        e->deleteStatements();
        // The typed line lacks the menu prefix and is not in the list, so deleting the one
        // statement empties it.
        EXPECT_EQ(e->statementList().count(), 0);
        e->reject();
    });
    EXPECT_FALSE(TEditMakroF::editMacro(m, abend));
    EXPECT_EQ(abend.AnwList.texts(), before);
    EXPECT_FALSE(m.ProjectChanged);
}

TEST_F(EditorRules, TypedThroughTheInlineEditorBlanksOnlyDeleteTheLine) {
    m.EinstData.MenMakroMan = true;
    Open({M + u"Licht einschalten"_s, M + u"Licht ausschalten"_s});
    // Setting the item's text takes the path of a finished inline edit: the change reaches the
    // statement list, and blanks remove the line instead of storing them.
    editor.listBox()->item(1)->setText(u"sonst"_s);
    EXPECT_EQ(editor.statementList().line(1), u"sonst"_s);
    editor.listBox()->item(1)->setText(u"   "_s);
    EXPECT_EQ(editor.statementList().lines(), QStringList({u"Licht einschalten"_s}));
}

} // namespace

} // namespace quintor
