/*
 * Shows an object's macro, or one block of it, as a list of statement lines, lets the user build
 * and change them through dialogs, and writes them back when OK is pressed. The working copy is
 * list_; AnwBox only mirrors it. A command changes list_ and then calls refresh() to rebuild the
 * box, while user selections travel the other way through takeSelection(). Init() has to run
 * before the dialog is shown, because it ties the editor to the object and loads the lines. From
 * then on the window ends in accept(), which stores list_ in the object's AnwList, or in reject(),
 * which drops it.
 */
#include "config/macroedit/EditMakroF.h"

#include "config/macro/ObjectOffers.h"
#include "config/macroedit/ObjActionF.h"
#include "config/macroedit/StatementDialogs.h"
#include "config/macroedit/WennBedF.h"
#include "config/model/ProjectModel.h"
#include "controls/Beep.h"
#include "controls/ModalRun.h"
#include "controls/OkCancel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;
using macrolines::BlockMode;

// Only builds and connects the widgets. AktObjP stays null until Init() runs, which is why the
// handlers that write to the object test it first.
TEditMakroF::TEditMakroF(ProjectModel& m, QWidget* parent) : QDialog(parent), m_(m) {
    setWindowTitle(u"Makro-Anweisungen über Menü erstellen"_s);
    setMinimumSize(680, 480);
    auto* outer = new QVBoxLayout(this);
    auto* main = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    MakroNamLb = new QLabel(this);
    MakroNamLb->setObjectName(u"MakroNamLb"_s);
    MakroNamLb->setAlignment(Qt::AlignCenter);
    QFont bold = MakroNamLb->font();
    bold.setBold(true);
    MakroNamLb->setFont(bold);
    head->addWidget(MakroNamLb, 1);
    Wert1Edt = new QLineEdit(this);
    TxtBisLb = new QLabel(u"bis"_s, this);
    Wert2Edt = new QLineEdit(this);
    // The length limit and the pattern work together: the pattern alone would allow 7 digits plus
    // 6 decimals, but 8 characters in all is the cap. "-123,456" just fits, while "1234567,5" is
    // one character too long. Init() cuts stored values to the same 8 characters.
    for (QLineEdit* e : {Wert1Edt, Wert2Edt}) {
        e->setMaxLength(8);
        e->setMaximumWidth(80);
        e->setValidator(
            new QRegularExpressionValidator(QRegularExpression(u"-?[0-9]{0,7}([.,][0-9]{0,6})?"_s), e));
    }
    head->addWidget(Wert1Edt);
    head->addWidget(TxtBisLb);
    head->addWidget(Wert2Edt);
    left->addLayout(head);
    AnwBox = new QListWidget(this);
    AnwBox->setObjectName(u"AnwBox"_s);
    // Several lines can be marked at once, so list_ keeps a selection besides the single caret
    // row.
    AnwBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont mono(u"Monospace"_s);
    mono.setStyleHint(QFont::TypeWriter);
    AnwBox->setFont(mono);
    left->addWidget(AnwBox, 1);
    main->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    ObjOptionBtn = new QPushButton(u"Optionen"_s, this);
    right->addWidget(ObjOptionBtn);
    OptionPnl = new QGroupBox(this);
    auto* opt = new QVBoxLayout(OptionPnl);
    DefineAsButton = new QCheckBox(u"Als &Knopf in Ansicht anzeigen"_s, OptionPnl);
    opt->addWidget(DefineAsButton);
    opt->addWidget(new QLabel(u"Knopf-Bezeichnung"_s, OptionPnl));
    ObjDescr = new QLineEdit(OptionPnl);
    opt->addWidget(ObjDescr);
    auto* okPnl = new QPushButton(u"OK"_s, OptionPnl);
    opt->addWidget(okPnl);
    right->addWidget(OptionPnl);
    right->addWidget(new QLabel(u"Objekt schalten/steuern"_s, this));
    ObjektCB = new QComboBox(this);
    ObjektCB->setObjectName(u"ObjektCB"_s);
    right->addWidget(ObjektCB);
    right->addWidget(new QLabel(u"Anweisungen"_s, this));
    AnwCB = new QComboBox(this);
    AnwCB->setObjectName(u"AnwCB"_s);
    // newStatement() compares the chosen text with these same words, so a changed entry has to be
    // changed there as well.
    AnwCB->addItems({u"warten"_s, u"Audio-Datei abspielen"_s, u"Makro aufrufen"_s, u"Makro starten"_s,
                     u"Windows-Programm starten"_s});
    // A filled combo box selects its first entry by itself; -1 leaves it blank until the user
    // picks something.
    AnwCB->setCurrentIndex(-1);
    right->addWidget(AnwCB);
    auto* ifBtn = new QPushButton(u"&wenn-Bedingung"_s, this);
    auto* upBtn = new QPushButton(u"▲"_s, this);
    auto* downBtn = new QPushButton(u"▼"_s, this);
    auto* insertBtn = new QPushButton(u"Anweisung &einfügen"_s, this);
    auto* editBtn = new QPushButton(u"&Anweisung ändern"_s, this);
    auto* delBtn = new QPushButton(u"Anweisung &löschen"_s, this);
    delBtn->setAutoDefault(false); // Return never deletes
    ifBtn->setObjectName(u"ifBtn"_s);
    editBtn->setObjectName(u"EditBtn"_s);
    delBtn->setObjectName(u"DelBtn"_s);
    auto* moves = new QHBoxLayout;
    moves->addWidget(upBtn);
    moves->addWidget(downBtn);
    right->addSpacing(12);
    right->addWidget(ifBtn);
    right->addLayout(moves);
    right->addWidget(insertBtn);
    right->addWidget(editBtn);
    right->addWidget(delBtn);
    right->addStretch(1);
    main->addLayout(right);
    outer->addLayout(main, 1);

    NoManChangeCB = new QCheckBox(u"manuelle Änderungen temporär sperren"_s, this);
    auto* helpBtn = new QPushButton(u"Hilfe"_s, this);
    const OkCancelRow buttons = BuildOkCancelRow(this, {.okName = u"OKBtn"_s, .okDefault = true});
    buttons.layout->insertWidget(0, NoManChangeCB);
    // Index 2 already counts the checkbox inserted at 0. What stood first in the row is now at 1,
    // and the help button lands directly behind it.
    buttons.layout->insertWidget(2, helpBtn);
    outer->addLayout(buttons.layout);
    status_ = new QLabel(this);
    status_->setObjectName(u"StatusBar"_s);
    status_->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(status_);
    helpBtn->setEnabled(false); // no help viewer in this program

    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ifBtn, &QPushButton::clicked, this, [this] { addCondition(); });
    connect(upBtn, &QPushButton::clicked, this, [this] { moveUp(); });
    connect(downBtn, &QPushButton::clicked, this, [this] { moveDown(); });
    connect(insertBtn, &QPushButton::clicked, this, [this] { insertStatement(); });
    connect(editBtn, &QPushButton::clicked, this, [this] { editStatement(); });
    connect(delBtn, &QPushButton::clicked, this, [this] { deleteStatements(); });
    connect(AnwBox, &QListWidget::itemDoubleClicked, this, [this] { editStatement(); });
    // Changes of the selection reach list_ here, before the click handler below asks for the block
    // partner.
    connect(AnwBox, &QListWidget::itemSelectionChanged, this, [this] { takeSelection(); });
    // A click also marks the other end of a wenn block. That extra selection is made in list_, so
    // the box has to be rebuilt to show it.
    connect(AnwBox, &QListWidget::itemClicked, this, [this] {
        status_->clear();
        list_.selectBlockPartner();
        refresh();
    });
    connect(AnwBox, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // refresh() creates items and sets their flags, which raises this signal too. Without the
        // test, filling the box would be taken for typing and start another refresh.
        if (refreshing_) return;
        const int row = AnwBox->row(item);
        // Typed through the inline editor: blanks only delete the line.
        if (item->text().trimmed().isEmpty()) {
            // The selection is narrowed to the edited row first, since deleteSelected() works on
            // whatever is selected. Passing true skips the question that deleteStatements() may
            // ask.
            list_.clearSelection();
            list_.select(row);
            list_.deleteSelected(true);
        } else {
            // Typed text can have any indentation, so the line is stored first and the whole list
            // is indented afterwards.
            list_.setLine(row, item->text());
            list_.setCaret(row);
            list_.indentLines();
            list_.selectCurrentOnly();
        }
        // Clears the box and thereby deletes item, so item must not be touched after this call.
        refresh();
    });
    // The signal activated comes only from a choice by the user, also when the same entry is
    // picked again. Init() can therefore reset the box without creating a statement.
    connect(ObjektCB, &QComboBox::activated, this,
            [this](int i) { newObjectStatement(ObjektCB->itemText(i)); });
    connect(AnwCB, &QComboBox::activated, this, [this](int i) { newStatement(AnwCB->itemText(i)); });
    connect(ObjOptionBtn, &QPushButton::clicked, this, [this] {
        if (!AktObjP) return;
        ObjDescr->setText(AktObjP->ObjDescr);
        DefineAsButton->setChecked(AktObjP->ObjTyp == u"Knopf"_s);
        OptionPnl->show();
    });
    // Uses clicked and not toggled, so that setChecked() in the handler above does not write to
    // the object. The new type goes into the object at once, not in accept().
    connect(DefineAsButton, &QCheckBox::clicked, this, [this](bool on) {
        if (AktObjP) AktObjP->ObjTyp = on ? u"Knopf"_s : u"Makro"_s;
    });
    connect(okPnl, &QPushButton::clicked, this, [this, okBtn = buttons.ok] {
        if (AktObjP) AktObjP->ObjDescr = ObjDescr->text();
        OptionPnl->hide();
        // Hands the Return key back to the editor's own OK button once the panel is closed.
        okBtn->setDefault(true);
    });
    OptionPnl->hide();
    resize(760, 520);
}

// Runs the editor on the stack for one object. The result is true only if the dialog was accepted
// and accept() reached the point where the lines had been stored.
bool TEditMakroF::editMacro(ProjectModel& m, TPSObj& obj, QWidget* parent) {
    TEditMakroF editor(m, parent);
    editor.Init0();
    editor.Init(obj);
    return ExecModal(editor) == QDialog::Accepted && editor.okClicked();
}

// Binds the editor to obj and loads its lines; everything shown is reset first. The address of obj
// is kept, so the object has to outlive the dialog. In block modes the object's own list is marked
// here, and accept() or reject() has to deal with those marks later.
void TEditMakroF::Init(TPSObj& obj, const macrolines::BlockKey& key) {
    AktObjP = &obj;
    block = key;
    OKBtnClicked = false;
    ObjektCB->clear();
    ObjektCB->addItems(offers::editorObjects(m_));
    ObjektCB->setCurrentIndex(-1);
    status_->clear();
    OptionPnl->hide();
    // Only the whole-macro mode fills this list, so lines from an earlier Init() must not remain
    // in it.
    MrkAnwList.clear();
    if (!AktObjP) return;
    const bool range = block.mode == BlockMode::Range;
    QString label = AktObjP->ObjNam;
    if (block.mode != BlockMode::Whole) label += u' ' + macrolines::blockLabel(block);
    MakroNamLb->setText(label);
    MakroNamLb->setAlignment(range ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
    TxtBisLb->setVisible(range);
    Wert1Edt->setVisible(range);
    Wert2Edt->setVisible(range);
    block.from = block.from.left(8);
    block.to = block.to.left(8);
    Wert1Edt->setText(block.from);
    Wert2Edt->setText(block.to);
    // The options switch the type between Makro and Knopf, so objects of other types do not get
    // the button.
    ObjOptionBtn->setVisible(AktObjP->ObjTyp == u"Makro"_s || AktObjP->ObjTyp == u"Knopf"_s);
    // Manual editing needs the project setting and an unticked box. Without the setting the box is
    // hidden but ticked, so a test of the box alone also gives the locked state.
    const bool manual = m_.EinstData.MenMakroMan;
    NoManChangeCB->setVisible(manual);
    NoManChangeCB->setChecked(!manual);
    macrolines::EditorLines lines;
    // A whole macro is split: the statements go to the editor, and the lines set aside wait in
    // MrkAnwList until accept() joins both again. A block stays in the object's list and is only
    // marked there, so that it can be replaced or removed in place.
    if (block.mode == BlockMode::Whole) {
        lines = macrolines::splitWholeMacro(AktObjP->AnwList);
        MrkAnwList = lines.keptAside;
    } else {
        lines = macrolines::markBlock(AktObjP->AnwList, block);
    }
    list_.setLines(lines.statements);
    refresh();
}

// Removes the lines that markBlock() marked in Init(); it relies on those marks still being set.
void TEditMakroF::DeleteOld() {
    if (AktObjP) macrolines::deleteMarked(AktObjP->AnwList);
}

QString TEditMakroF::statusText() const {
    return status_->text();
}

// Rebuilds the box from list_: lines first, then selection, then caret. The row numbers of both
// must match, because selection and caret are applied by index.
void TEditMakroF::refresh() {
    // Keeps takeSelection() and the itemChanged handler quiet. Otherwise the first setSelected()
    // would overwrite the selection in list_ while the loop below is still reading it.
    refreshing_ = true;
    AnwBox->clear();
    const bool editable = m_.EinstData.MenMakroMan && !NoManChangeCB->isChecked();
    for (const QString& l : list_.lines()) {
        auto* item = new QListWidgetItem(l, AnwBox);
        if (editable) item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    for (int i : list_.selection())
        AnwBox->item(i)->setSelected(true);
    // Without NoUpdate, making a row current would also select it and drop the other marked rows.
    // A negative caret means there is no current row.
    if (list_.caret() >= 0) AnwBox->setCurrentRow(list_.caret(), QItemSelectionModel::NoUpdate);
    refreshing_ = false;
}

// Copies the user's selection and current row from the box into list_. With no current row the
// caret becomes -1, which editStatement() and addCondition() test for.
void TEditMakroF::takeSelection() {
    if (refreshing_) return;
    list_.clearSelection();
    for (int i = 0; i < AnwBox->count(); ++i)
        if (AnwBox->item(i)->isSelected()) list_.select(i);
    list_.setCaret(AnwBox->currentRow());
}

// Common end of the commands that create a statement. A cancelled dialog arrives as an empty text
// and leaves the list and its selection alone.
void TEditMakroF::place(const QString& statement) {
    if (statement.isEmpty()) return;
    list_.placeStatement(statement);
    list_.selectCurrentOnly();
    refresh();
}

// Returns an empty text on cancel, which place() and editStatement() both read as no change. The
// text s is empty for a new statement, or holds the line to be changed.
QString TEditMakroF::runObjectDialog(TPSObj& obj, const QString& name, const QString& s) {
    TObjActionF dialog(m_, this);
    dialog.Init(AktObjP, obj, name, s);
    return ExecModal(dialog) == QDialog::Accepted ? dialog.statement() : QString();
}

// A name without an object in ObjList is ignored, since the dialog needs the object to know what
// it can offer.
void TEditMakroF::newObjectStatement(const QString& name) {
    TPSObj* obj = m_.ObjList.find(name);
    if (!obj) return;
    place(runObjectDialog(*obj, name, QString()));
}

// Opens the dialog that belongs to the menu entry, with an empty text so that it starts blank.
// Only an accepted dialog sets result; an unknown entry also leaves it empty, and place() then
// does nothing.
void TEditMakroF::newStatement(const QString& item) {
    using statements::FileMode;
    using statements::MacroChoice;
    QString result;
    if (item == u"warten"_s) {
        TMakroWaitF d(this);
        d.Init(QString());
        if (ExecModal(d) == QDialog::Accepted) result = d.statement();
    } else if (item == u"Audio-Datei abspielen"_s || item == u"Windows-Programm starten"_s) {
        TMakroSelectFileF d(m_, this);
        d.Init(item == u"Audio-Datei abspielen"_s ? FileMode::Sound : FileMode::Program, QString());
        if (ExecModal(d) == QDialog::Accepted) result = d.statement();
    } else if (item == u"Makro aufrufen"_s || item == u"Makro starten"_s) {
        TSelectMakroF d(m_, this);
        // The edited object's own name goes along so that the list of macros can be built with
        // regard to it.
        d.Init(item == u"Makro aufrufen"_s ? MacroChoice::Call : MacroChoice::Start, QString(),
               AktObjP ? AktObjP->ObjNam : QString());
        if (ExecModal(d) == QDialog::Accepted) result = d.statement();
    }
    place(result);
}

// Picks the dialog by the words the statement begins with, presets it with the line and stores the
// answer at the same row. The texts compared here are those of the stored statements, which differ
// from the menu entries: "Audio-Datei abspielen" in the menu is "Wave-Datei abspielen" in the
// macro.
void TEditMakroF::editStatement() {
    using statements::FileMode;
    using statements::MacroChoice;
    if (list_.caret() < 0) {
        m_.prompts().showMessage(MessageKind::Information, u"Kein Eintrag ausgewählt"_s);
        return;
    }
    // With several lines marked, the first entry of the selection is edited, whichever row has the
    // caret.
    if (!list_.selection().empty()) list_.setCaret(*list_.selection().begin());
    const int at = list_.caret();
    // Lines are indented inside wenn blocks. The prefix tests below would miss them if the blanks
    // stayed.
    const QString s = list_.line(at).trimmed();
    const QString own = AktObjP ? AktObjP->ObjNam : QString();
    QString result;
    auto choose = [&](MacroChoice mode) {
        TSelectMakroF d(m_, this);
        d.Init(mode, s, own);
        if (ExecModal(d) == QDialog::Accepted) result = d.statement();
    };
    auto file = [&](FileMode mode) {
        TMakroSelectFileF d(m_, this);
        d.Init(mode, s);
        if (ExecModal(d) == QDialog::Accepted) result = d.statement();
    };
    // Block ends are kept out here and again in the last branch, so they do not open the condition
    // or the object dialog.
    if (s.startsWith(u"wenn"_s) && !s.startsWith(StatementList::kBlockEnd)) {
        TWennBedF d(m_, this);
        d.Init(s);
        if (ExecModal(d) == QDialog::Accepted) result = d.statement();
    } else if (s.startsWith(u"warte"_s)) {
        TMakroWaitF d(this);
        d.Init(s);
        if (ExecModal(d) == QDialog::Accepted) result = d.statement();
    } else if (s.startsWith(u"Wave-Datei abspielen"_s)) {
        file(FileMode::Sound);
    } else if (s.startsWith(u"Makro aufrufen"_s)) {
        choose(MacroChoice::Call);
    } else if (s.startsWith(u"Makro starten"_s)) {
        choose(MacroChoice::Start);
    } else if (s.startsWith(u"e-mail senden"_s)) {
        TSendEmailF d(m_, this);
        d.Init(s);
        if (ExecModal(d) == QDialog::Accepted) result = d.statement();
    } else if (s.startsWith(u"e-mails holen"_s)) {
        // Only tells the user; result stays empty, so the line is kept as it is.
        m_.prompts().showMessage(MessageKind::Information,
                                 u"Diese Anweisung kann nicht geändert sondern nur gelöscht werden"_s);
    } else if (s.startsWith(u"Starte Windows-Programm"_s)) {
        file(FileMode::Program);
    } else if (s.startsWith(u"NOSEND"_s)) {
        choose(MacroChoice::NoSend);
    } else if (!s.startsWith(StatementList::kBlockEnd)) {
        if (!m_.EinstData.MenMakroMan || NoManChangeCB->isChecked()) {
            // What is left should begin with an object name. It ends at the first blank or, if
            // there is none, at ":=". "Licht.1 ein" gives "Licht.1" and "Zahl:=5" gives "Zahl".
            int end = s.indexOf(u' ');
            if (end < 0) end = s.indexOf(u":="_s);
            const QString name = end < 0 ? s : s.left(end);
            // The object is looked up by the part before the first point, "Licht" for "Licht.1",
            // but the dialog gets the full name. An unknown object opens no dialog.
            TPSObj* obj = m_.ObjList.find(name.section(u'.', 0, 0));
            if (obj) result = runObjectDialog(*obj, name, s);
        } else if (QListWidgetItem* item = AnwBox->item(at)) {
            AnwBox->editItem(item);
        }
    }
    if (!result.isEmpty()) list_.setLine(at, result);
    list_.indentLines();
    list_.selectCurrentOnly();
    refresh();
}

// Tells the user why list_ refused an operation. ListRefusal::None falls into the default case, so
// callers can pass on a result without testing it.
void TEditMakroF::report(BlockMode, ListRefusal r) {
    switch (r) {
    case ListRefusal::IncompleteBlocks:
        Beep(BeepKind::Error);
        m_.prompts().showMessage(
            MessageKind::Error,
            u"Ungültiges Löschen unvollständiger wenn-Blöcke -  Operation nicht ausgeführt"_s);
        break;
    case ListRefusal::DepthReached:
        m_.prompts().showMessage(MessageKind::Error,
                                 u"Die maximale Verschachtelungstiefe von wenn-Anweisungen wurde erreicht"_s);
        break;
    case ListRefusal::BlocksInterleave:
        Beep(BeepKind::Error);
        // This refusal comes from moving lines and goes to the status line instead of a message
        // box; the next click or move clears it.
        status_->setText(
            u"Wenn-Blöcke dürfen nicht ineinander geschoben werden - Operation nicht ausgeführt"_s);
        break;
    default:
        break;
    }
}

// Deletes in up to two passes. The first asks list_ whether a confirmation is needed; if not, no
// second call follows and its result is final. Only after a Yes does the second pass delete
// without asking. Any other answer leaves lines and selection untouched.
void TEditMakroF::deleteStatements() {
    bool ask = false;
    ListRefusal r = list_.deleteSelected(false, &ask);
    if (r == ListRefusal::None && ask) {
        if (m_.prompts().showMessage(
                MessageKind::Warning,
                u"Es werden die %1 markierten Anweisungen gelöscht - Wollen Sie das wirklich?"_s.arg(
                    list_.selectedCount()),
                MessageButtons::YesNoDefaultNo) != MessageAnswer::Yes)
            return;
        r = list_.deleteSelected(true);
    }
    report(block.mode, r);
    refresh();
}

// Wraps the marked lines in a new wenn condition. The permitted depth is checked before the dialog
// opens, so nobody enters a condition that could not be placed.
void TEditMakroF::addCondition() {
    // Without a current row the last line is taken: with 4 lines the caret becomes 3. In an empty
    // list it stays negative.
    if (list_.caret() < 0 && list_.count() > 0) list_.setCaret(list_.count() - 1);
    const ListRefusal r = list_.checkConditionDepth();
    if (r != ListRefusal::None) {
        report(block.mode, r);
    } else {
        TWennBedF d(m_, this);
        d.Init(QString());
        if (ExecModal(d) == QDialog::Accepted && !d.statement().isEmpty()) {
            // On success the selection is left as wrapInCondition() set it. The lines after this
            // branch are for a refusal or a cancel and go back to the current line and its block
            // partner.
            list_.wrapInCondition(d.statement());
            refresh();
            return;
        }
    }
    list_.selectCurrentOnly();
    list_.selectBlockPartner();
    refresh();
}

void TEditMakroF::moveUp() {
    // The old notice has to go before the move, because report() may write a new one.
    status_->clear();
    report(block.mode, list_.moveUp());
    refresh();
}

void TEditMakroF::moveDown() {
    status_->clear();
    report(block.mode, list_.moveDown());
    refresh();
}

// Puts an empty line into the list, to be filled by a later choice or by typing. An empty list
// needs no gap and is left alone.
void TEditMakroF::insertStatement() {
    if (list_.count() == 0) return;
    list_.insertEmptyLine();
    // Has to come before editItem(): only the rebuilt box contains an item for the new line.
    refresh();
    if (m_.EinstData.MenMakroMan && !NoManChangeCB->isChecked())
        if (QListWidgetItem* item = AnwBox->item(list_.caret())) AnwBox->editItem(item);
}

// Writes the edited lines into the object and closes the window. Without an object there is
// nothing to store, and the dialog ends as cancelled.
void TEditMakroF::accept() {
    if (!AktObjP) return QDialog::reject();
    if (block.mode == BlockMode::Whole) {
        // Puts the lines set aside by Init() back together with the edited ones. Leaving out
        // MrkAnwList would lose them, because the object's list is emptied next.
        const QStringList lines = macrolines::joinWholeMacro(list_.lines(), MrkAnwList);
        AktObjP->AnwList.clear();
        for (const QString& l : lines)
            AktObjP->AnwList.add(l);
    } else {
        // Only a range can have had its limits edited. They are normalized before writeBlock()
        // uses them, and blockKey() then returns them in that form.
        if (block.mode == BlockMode::Range) {
            block.from = macrolines::normalizeRangeValue(Wert1Edt->text());
            block.to = macrolines::normalizeRangeValue(Wert2Edt->text());
        }
        // An empty block is not written. Its old lines are removed from the object, and the mode
        // is set to Whole so that blockKey() no longer names a block.
        if (list_.count() == 0) {
            DeleteOld();
            block.mode = BlockMode::Whole;
        } else {
            macrolines::writeBlock(AktObjP->AnwList, block, AktObjP->ObjNam, list_.lines());
        }
    }
    m_.ProjectChanged = true;
    OKBtnClicked = true;
    QDialog::accept();
}

// Cancelling a block edit has to remove the marks that Init() set in the object's list. A whole
// macro was only copied, so nothing needs undoing. Escape and closing the window come through here
// as well.
void TEditMakroF::reject() {
    if (AktObjP && block.mode != BlockMode::Whole) macrolines::unmarkAll(AktObjP->AnwList);
    QDialog::reject();
}

} // namespace quintor
