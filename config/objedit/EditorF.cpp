/*
 * Edits a macro's text in a window of its own and finds and replaces in it. The caller sets the
 * lines before the caret, which is bounded to the text already present, and reads both back after
 * OK. The two search dialogs send signals; the lambdas in the constructor pass their texts and
 * flags to findNext, replaceOne and replaceAll, which share the memo's caret and selection as
 * their state. F3 repeats the last findNext.
 */
#include "config/objedit/EditorF.h"

#include "config/macro/ObjectMacro.h"
#include "config/objedit/FindReplaceF.h"
#include "config/objedit/MacroMemo.h"
#include "config/objedit/MemoMenu.h"
#include "controls/OkCancel.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {
// Compares the whole strings; without the case flag "IF" and "if" are the same. The whole-word
// flag plays no part here.
bool sameText(const QString& a, const QString& b, QTextDocument::FindFlags flags) {
    return a.compare(b, flags & QTextDocument::FindCaseSensitively ? Qt::CaseSensitive
                                                                   : Qt::CaseInsensitive) == 0;
}
} // namespace

TEditorF::TEditorF(ProjectModel& m, QWidget* parent) : QDialog(parent), model_(m) {
    setWindowTitle(u"Editor"_s);
    setMinimumSize(570, 350);
    setSizeGripEnabled(true);
    auto* row = new QHBoxLayout(this);
    macro_ = new TMacroMemo(model_, this, row, 220);
    AnwMBox = macro_->memo();
    AnwMBox->installEventFilter(this);
    AnwMBox->viewport()->installEventFilter(this);
    AnwMBox->setTabChangesFocus(false);
    auto* panel = new QVBoxLayout;
    SearchBtn = new QPushButton(u"&Suchen"_s, this);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    ReplaceBtn = new QPushButton(u"Suchen/&Ersetzen"_s, this);
    ReplaceBtn->setObjectName(QStringLiteral("ReplaceBtn"));
    ObjVarsBtn = new QPushButton(u"O&bjekte/Variablen"_s, this);
    ObjVarsBtn->setObjectName(QStringLiteral("ObjVarsBtn"));
    AnwBtn = new QPushButton(u"An&weisung"_s, this);
    AnwBtn->setObjectName(QStringLiteral("AnwBtn"));
    CursorPosPn = new QLabel(u"1 / 1"_s, this);
    CursorPosPn->setObjectName(QStringLiteral("CursorPosPn"));
    CursorPosPn->setFrameShape(QFrame::StyledPanel);
    CursorPosPn->setAlignment(Qt::AlignCenter);
    const OkCancelButtons buttons =
        BuildOkCancelButtons(this, {.okName = u"OKBtn"_s, .cancelName = u"CancelBtn"_s, .okDefault = true});
    CancelBtn = buttons.cancel;
    OKBtn = buttons.ok;
    CancelBtn->setAutoDefault(false);
    for (QPushButton* b : {SearchBtn, ReplaceBtn, ObjVarsBtn, AnwBtn}) {
        b->setAutoDefault(false);
        panel->addWidget(b);
    }
    panel->addWidget(CursorPosPn);
    panel->addStretch(1);
    panel->addWidget(CancelBtn);
    panel->addWidget(OKBtn);
    row->addLayout(panel);

    FindDialog = new TFindReplaceF(false, this);
    FindDialog->setObjectName(QStringLiteral("FindDialog"));
    ReplaceDialog = new TFindReplaceF(true, this);
    ReplaceDialog->setObjectName(QStringLiteral("ReplaceDialog"));
    // A search that finds nothing closes its dialog; the last match stays selected in the memo.
    connect(FindDialog, &TFindReplaceF::findNext, this, [this] {
        if (!findNext(FindDialog->findText(), FindDialog->flags())) FindDialog->close();
    });
    connect(ReplaceDialog, &TFindReplaceF::findNext, this, [this] {
        if (!findNext(ReplaceDialog->findText(), ReplaceDialog->flags())) ReplaceDialog->close();
    });
    connect(ReplaceDialog, &TFindReplaceF::replaceOne, this, [this] {
        replaceOne(ReplaceDialog->findText(), ReplaceDialog->replaceText(), ReplaceDialog->flags());
    });
    connect(ReplaceDialog, &TFindReplaceF::replaceAll, this, [this] {
        replaceAll(ReplaceDialog->findText(), ReplaceDialog->replaceText(), ReplaceDialog->flags());
    });

    auto* search = new QAction(u"&Suchen"_s, this);
    search->setShortcut(QKeySequence(u"Ctrl+F"_s));
    auto* replace = new QAction(u"Suchen und &Ersetzen"_s, this);
    replace->setShortcut(QKeySequence(u"Ctrl+R"_s));
    for (QAction* a : {search, replace})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The actions must be added to the dialog for their shortcuts to work; the context set above
    // limits them to the focus being in this window.
    addActions({search, replace});
    connect(search, &QAction::triggered, this, &TEditorF::SearchBtnClick);
    connect(replace, &QAction::triggered, this, &TEditorF::ReplaceBtnClick);
    InstallMemoMenu(AnwMBox, {search, replace});

    connect(SearchBtn, &QPushButton::clicked, this, &TEditorF::SearchBtnClick);
    connect(ReplaceBtn, &QPushButton::clicked, this, &TEditorF::ReplaceBtnClick);
    connect(ObjVarsBtn, &QPushButton::clicked, macro_, &TMacroMemo::showObjects);
    connect(AnwBtn, &QPushButton::clicked, macro_, &TMacroMemo::showKeywords);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(AnwMBox, &QPlainTextEdit::cursorPositionChanged, this, &TEditorF::updateCaretPosition);

    const TEinstData& e = model_.EinstData;
    // A height above 0 marks a stored geometry. Stored sizes below the minimum are raised, so a
    // width of 400 becomes 570.
    if (e.EditWinHeight > 0) {
        move(e.EditWinLeft, e.EditWinTop);
        resize(qMax(e.EditWinWidth, 570), qMax(e.EditWinHeight, 350));
    } else {
        resize(720, 480);
    }
}

void TEditorF::setKeywords(const QStringList& keywords) {
    macro_->setKeywords(keywords);
}

void TEditorF::setLines(const QStringList& lines) {
    AnwMBox->setPlainText(lines.join(u'\n'));
}

// An empty memo gives one empty line, not an empty list.
QStringList TEditorF::lines() const {
    return AnwMBox->toPlainText().split(u'\n');
}

void TEditorF::setCaretPosition(int position) {
    macro_->setCaret(position);
    updateCaretPosition();
}

int TEditorF::caretPosition() const {
    return AnwMBox->textCursor().position();
}

// Searches on from the end of the selection, or from the top when nothing is selected, and does
// not wrap. In "ab ab" the first call for "ab" selects 0 to 2, the second starts at 2 and selects
// 3 to 5, the third returns false and leaves that selection. Text and flags are remembered for F3
// even if nothing is found; an empty text is not.
bool TEditorF::findNext(const QString& text, QTextDocument::FindFlags flags) {
    if (text.isEmpty()) return false;
    lastSearch_ = text;
    lastFlags_ = flags;
    const QTextCursor current = AnwMBox->textCursor();
    const int from = current.hasSelection() ? current.selectionEnd() : 0;
    const QTextCursor found = AnwMBox->document()->find(text, from, flags);
    if (found.isNull()) return false;
    AnwMBox->setTextCursor(found);
    AnwMBox->ensureCursorVisible();
    return true;
}

bool TEditorF::replaceOne(const QString& text, const QString& by, QTextDocument::FindFlags flags) {
    QTextCursor c = AnwMBox->textCursor();
    // A selection that already matches, as left by findNext, is replaced without searching;
    // otherwise the next match is looked up and replaced in the same call.
    if (!c.hasSelection() || !sameText(c.selectedText(), text, flags)) {
        if (!findNext(text, flags)) return false;
        c = AnwMBox->textCursor();
    }
    c.insertText(by);
    AnwMBox->setTextCursor(c);
    return true;
}

// Runs from a matching selection or the caret to the end, so text before it is left alone.
// Replacing "a" by "aa" in "aba" from the start gives "aaba" with the caret at 2, finds the next
// "a" at 3 and ends with "aabaa" and a count of 2.
int TEditorF::replaceAll(const QString& text, const QString& by, QTextDocument::FindFlags flags) {
    int count = 0;
    // A replacement that holds the search text is not searched again: the
    // next search starts behind it.
    while (true) {
        QTextCursor c = AnwMBox->textCursor();
        if (!c.hasSelection() || !sameText(c.selectedText(), text, flags)) {
            const QTextCursor found = AnwMBox->document()->find(text, c.position(), flags);
            if (found.isNull()) break;
            c = found;
        }
        c.insertText(by);
        AnwMBox->setTextCursor(c);
        ++count;
    }
    return count;
}

void TEditorF::SearchBtnClick() {
    AnwMBox->moveCursor(QTextCursor::Start);
    FindDialog->show();
    FindDialog->raise();
    FindDialog->focusFindText();
}

void TEditorF::ReplaceBtnClick() {
    // Back to the start, so that replacing all covers the whole text and not just the part behind
    // the caret.
    AnwMBox->moveCursor(QTextCursor::Start);
    ReplaceDialog->show();
    ReplaceDialog->raise();
    ReplaceDialog->focusFindText();
}

void TEditorF::updateCaretPosition() {
    CursorPosPn->setText(CaretPositionText(AnwMBox, u" / "_s));
}

void TEditorF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    AnwMBox->setFocus();
}

bool TEditorF::eventFilter(QObject* watched, QEvent* event) {
    // Keys pressed in the memo come here first. Escape is consumed even with no list open, so from
    // the memo it does not close the editor; F3 is consumed even without an earlier search.
    if (watched == AnwMBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            macro_->closePickLists();
            return true;
        }
        if (key->key() == Qt::Key_F3) {
            if (!lastSearch_.trimmed().isEmpty()) findNext(lastSearch_, lastFlags_);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// OK, Cancel and closing the window all end here, so position and size are kept in the settings
// whatever the result.
void TEditorF::done(int result) {
    TEinstData& e = model_.EinstData;
    e.EditWinLeft = x();
    e.EditWinTop = y();
    e.EditWinHeight = height();
    e.EditWinWidth = width();
    FindDialog->close();
    ReplaceDialog->close();
    QDialog::done(result);
}

} // namespace quintor
