/*
 * Edits one object's macro: the typed lines, the run interval and options, and the grid of
 * variables. LoadMacroLines and loadSettings bring the object's data into the widgets,
 * StoreMacroLines and storeSettings write it back, so loading has to come first. Lines that
 * loadLines keeps apart from the typed ones wait in MrkAuto and are joined with the memo's text on
 * storing. The text editor works on a copy of the memo, while the menu macro editor gets the
 * object itself, so that path stores before it and reloads after it.
 */
#include "config/objedit/MakroPage.h"

#include "common/qt/MacroTables.h"
#include "config/macroedit/EditMakroF.h"
#include "config/objedit/EditorF.h"
#include "config/objedit/MacroMemo.h"
#include "config/objedit/MemoMenu.h"
#include "controls/Beep.h"
#include "controls/ModalRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// The order of the columns is also the order in which gridNext walks through a row.
constexpr int kNameColumn = 0;
constexpr int kTypeColumn = 1;
constexpr int kStartColumn = 2;

// Shown once per program run, over all object editors.
bool runOnChangeWarned = false;

// The type and start value editors of the variables grid: the type from its
// list, the start value from the type's states (typed for the plain types).
class VariableDelegate : public QStyledItemDelegate {
public:
    VariableDelegate(const ProjectModel& m, QObject* parent) : QStyledItemDelegate(parent), model_(m) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // An empty list means free typing: the name column, and start values of types without
        // listed states, get the standard text editor.
        const QStringList items = choices(index);
        if (items.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->setObjectName(index.column() == kTypeColumn ? u"VarTypCBox"_s : u"StartwCBox"_s);
        box->addItems(items);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // A text the list lacks gives -1 from findText and so shows the first entry.
            box->setCurrentIndex(qMax(0, box->findText(index.data().toString())));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // Read before setData, since afterwards the index would return the new text and a
            // change of type could not be noticed.
            const QString before = index.data().toString();
            m->setData(index, box->currentText());
            // A new type empties the start value.
            if (index.column() == kTypeColumn && before != box->currentText())
                m->setData(index.siblingAtColumn(kStartColumn), QString());
            return;
        }
        QStyledItemDelegate::setModelData(editor, m, index);
    }

private:
    // The start value's choices depend on the type cell of the same row, read afresh for each
    // editor, so the type has to be chosen first.
    QStringList choices(const QModelIndex& index) const {
        if (index.column() == kTypeColumn) return objectmacro::variableTypes(model_);
        if (index.column() == kStartColumn)
            return objectmacro::variableStates(model_, index.siblingAtColumn(kTypeColumn).data().toString());
        return {};
    }
    const ProjectModel& model_;
};

// A cell that was never filled has no item; it counts as empty text.
QString cellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

TMakroPage::TMakroPage(ProjectModel& m, const PPSObj& object, QWidget* parent)
    : QWidget(parent), model_(m), obj_(object) {
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u"Ausführungsintervall:"_s, this));
    SWCB = new QComboBox(this);
    SWCB->addItems(objectmacro::intervalTexts());
    SWCB->setMinimumWidth(150);
    top->addWidget(SWCB);
    ReceiveExecCB = new QCheckBox(u"Ausführen bei Em&pfang"_s, this);
    ReceiveExecCB->setChecked(true);
    ChangeExecCB = new QCheckBox(u"Ausführen bei Än&derung"_s, this);
    top->addWidget(ReceiveExecCB);
    top->addWidget(ChangeExecCB);
    top->addStretch(1);
    MakroMenBtn = new QPushButton(u"&Menü-Makro bearbeiten"_s, this);
    top->addWidget(MakroMenBtn);
    column->addLayout(top);

    auto* autoRow = new QHBoxLayout;
    AutoAnwLB = new QListWidget(this);
    AutoAnwLB->setMaximumHeight(90);
    AutoToManBtn = new QPushButton(u"&Umw. in manuelle Anw."_s, this);
    autoRow->addWidget(AutoAnwLB, 1);
    autoRow->addWidget(AutoToManBtn, 0, Qt::AlignTop);
    // Hidden until LoadMacroLines finds lines to list here.
    AutoAnwLB->hide();
    AutoToManBtn->hide();
    column->addLayout(autoRow);

    auto* memoRow = new QHBoxLayout;
    macro_ = new TMacroMemo(model_, this, memoRow, 200);
    AnwMBox = macro_->memo();
    // Both are watched because keys arrive at the memo and mouse events at its viewport;
    // eventFilter needs one of each.
    AnwMBox->installEventFilter(this);
    AnwMBox->viewport()->installEventFilter(this);
    InstallMemoMenu(AnwMBox);
    auto* buttons = new QVBoxLayout;
    CursorPosLb = new QLabel(u"..."_s, this);
    ProgObjBtn = new QPushButton(u"O&bjekte/Variablen"_s, this);
    ProgAnwBtn = new QPushButton(u"An&weisung"_s, this);
    EditBtn = new QPushButton(u"&Editor"_s, this);
    buttons->addWidget(CursorPosLb);
    buttons->addWidget(ProgObjBtn);
    buttons->addWidget(ProgAnwBtn);
    buttons->addWidget(EditBtn);
    buttons->addStretch(1);
    memoRow->addLayout(buttons);
    column->addLayout(memoRow, 2);

    PgmErrPn = new QWidget(this);
    auto* errorLayout = new QVBoxLayout(PgmErrPn);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    PgmErrLb = new QLabel(PgmErrPn);
    PgmErrLb->setWordWrap(true);
    PgmErrLb->setAutoFillBackground(true);
    PgmErrLb->setStyleSheet(u"QLabel { color: red; background: white; padding: 4px; }"_s);
    PgmErrLb->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CloseMsgPanelBt = new QPushButton(u"&Schliessen"_s, PgmErrPn);
    errorLayout->addWidget(PgmErrLb, 1);
    errorLayout->addWidget(CloseMsgPanelBt, 0, Qt::AlignRight);
    // Starts hidden; ShowErrorPanel lets it take the place of the variables grid, and its button
    // brings the grid back.
    PgmErrPn->hide();
    column->addWidget(PgmErrPn, 1);

    VarDefPn = new QWidget(this);
    auto* varLayout = new QGridLayout(VarDefPn);
    varLayout->setContentsMargins(0, 0, 0, 0);
    varLayout->addWidget(new QLabel(u"Variablen:"_s, VarDefPn), 0, 0);
    VGrid = new QTableWidget(1, 3, VarDefPn);
    VGrid->setHorizontalHeaderLabels({u"Name"_s, u"Typ"_s, u"Startwert"_s});
    VGrid->horizontalHeader()->setStretchLastSection(true);
    VGrid->verticalHeader()->hide();
    VGrid->verticalHeader()->setDefaultSectionSize(VGrid->fontMetrics().height() + 10);
    VGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    VGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // A view does not take ownership of its delegate, so the grid is made its parent to delete it.
    VGrid->setItemDelegate(new VariableDelegate(model_, VGrid));
    VGrid->setColumnWidth(kNameColumn, 160);
    VGrid->setColumnWidth(kTypeColumn, 160);
    VGrid->setMinimumHeight(120);
    DelVarBtn = new QPushButton(u"&Löschen"_s, VarDefPn);
    DelVarBtn->setAutoDefault(false); // Return never deletes
    DelVarBtn->setEnabled(false);
    varLayout->addWidget(VGrid, 1, 0);
    varLayout->addWidget(DelVarBtn, 1, 1, Qt::AlignTop);
    column->addWidget(VarDefPn, 1);

    connect(MakroMenBtn, &QPushButton::clicked, this, &TMakroPage::MakroMenBtnClick);
    connect(AutoToManBtn, &QPushButton::clicked, this, &TMakroPage::AutoToManBtnClick);
    connect(EditBtn, &QPushButton::clicked, this, &TMakroPage::EditBtnClick);
    connect(ProgAnwBtn, &QPushButton::clicked, macro_, &TMacroMemo::showKeywords);
    connect(ProgObjBtn, &QPushButton::clicked, macro_, &TMacroMemo::showObjects);
    connect(AnwMBox, &QPlainTextEdit::cursorPositionChanged, this, &TMakroPage::updateCaretPosition);
    connect(CloseMsgPanelBt, &QPushButton::clicked, this, [this] {
        PgmErrPn->hide();
        VarDefPn->show();
    });
    // Bound to clicked, not toggled: ticking the box from loadSettings does not bring the warning,
    // a click by the user does.
    connect(ChangeExecCB, &QCheckBox::clicked, this, [this](bool checked) {
        if (!checked || runOnChangeWarned) return;
        runOnChangeWarned = true;
        model_.prompts().showMessage(MessageKind::Warning, objectmacro::texts::runOnChangeWarning());
    });
    connect(VGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { gridCellChanged(row, column); });
    // Naming the last row makes a new empty one at once. keepOneEmptyRow blocks the grid's
    // signals, so its own changes do not come back here.
    connect(VGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == kNameColumn) keepOneEmptyRow();
    });
    connect(DelVarBtn, &QPushButton::clicked, this, &TMakroPage::DelVarBtnClick);

    // Alt+V into the grid, Alt+X to the next cell, Alt+Y to the one before.
    auto shortcut = [this](const char* keys, void (TMakroPage::*slot)()) {
        auto* s = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        // The keys work while the focus is on this page or a widget in it.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut("Alt+V", &TMakroPage::gridHome);
    shortcut("Alt+X", &TMakroPage::gridNext);
    shortcut("Alt+Y", &TMakroPage::gridPrevious);
    // The names the tests reach the controls by.
    SWCB->setObjectName(QStringLiteral("SWCB"));
    ReceiveExecCB->setObjectName(QStringLiteral("ReceiveExecCB"));
    ChangeExecCB->setObjectName(QStringLiteral("ChangeExecCB"));
    AutoAnwLB->setObjectName(QStringLiteral("AutoAnwLB"));
    AutoToManBtn->setObjectName(QStringLiteral("AutoToManBtn"));
    MakroMenBtn->setObjectName(QStringLiteral("MakroMenBtn"));
    CursorPosLb->setObjectName(QStringLiteral("CursorPosLb"));
    ProgObjBtn->setObjectName(QStringLiteral("ProgObjBtn"));
    ProgAnwBtn->setObjectName(QStringLiteral("ProgAnwBtn"));
    EditBtn->setObjectName(QStringLiteral("EditBtn"));
    PgmErrPn->setObjectName(QStringLiteral("PgmErrPn"));
    PgmErrLb->setObjectName(QStringLiteral("PgmErrLb"));
    CloseMsgPanelBt->setObjectName(QStringLiteral("CloseMsgPanelBt"));
    VarDefPn->setObjectName(QStringLiteral("VarDefPn"));
    VGrid->setObjectName(QStringLiteral("VGrid"));
    DelVarBtn->setObjectName(QStringLiteral("DelVarBtn"));
}

void TMakroPage::gridHome() {
    VGrid->setFocus();
    VGrid->setCurrentCell(0, kNameColumn);
}

// Goes name, type, start value, then to the name in the next row. An empty name or type beeps and
// stays put, while the start value may be left empty. With no current cell it counts from row 0,
// column 0.
void TMakroPage::gridNext() {
    const int row = qMax(0, VGrid->currentRow());
    const int column = qMax(0, VGrid->currentColumn());
    if ((column == kNameColumn && cellText(VGrid, row, kNameColumn).trimmed().isEmpty()) ||
        (column == kTypeColumn && cellText(VGrid, row, kTypeColumn).trimmed().isEmpty())) {
        Beep(BeepKind::Plain);
        return;
    }
    VGrid->setFocus();
    if (column == kStartColumn) {
        // The row has to exist before it can become current: from the start value in row 2 of 3
        // rows, row 3 is added and then entered.
        if (row == VGrid->rowCount() - 1) VGrid->insertRow(VGrid->rowCount());
        VGrid->setCurrentCell(row + 1, kNameColumn);
    } else {
        VGrid->setCurrentCell(row, column + 1);
    }
}

// From a name it goes to the name one row up, not to that row's start value; in row 0 it stays
// there.
void TMakroPage::gridPrevious() {
    const int row = qMax(0, VGrid->currentRow());
    const int column = qMax(0, VGrid->currentColumn());
    VGrid->setFocus();
    if (column > kNameColumn)
        VGrid->setCurrentCell(row, column - 1);
    else
        VGrid->setCurrentCell(qMax(0, row - 1), kNameColumn);
}

// Sorts the object's lines into three parts: typed ones for the memo, listed ones for AutoAnwLB
// and kept ones for MrkAuto. It replaces the memo's content, so typed text that was not stored
// before the call is lost.
void TMakroPage::LoadMacroLines() {
    AutoToManBtn->hide();
    AutoAnwLB->hide();
    MakroMenBtn->setEnabled(true);
    AutoAnwLB->clear();
    const objectmacro::PageLines lines = objectmacro::loadLines(obj_->AnwList);
    // Held for StoreMacroLines, which clears the object's list and needs these lines to build it
    // again.
    MrkAuto = lines.kept;
    AutoAnwLB->addItems(lines.listed);
    // Stays disabled until the listed lines are turned into typed ones or a later load finds no
    // block.
    if (lines.blockFound) MakroMenBtn->setEnabled(false);
    AnwMBox->setPlainText(lines.typed.join(u'\n'));
    if (AutoAnwLB->count() > 0) {
        AutoAnwLB->show();
        AutoToManBtn->show();
    }
    macro_->setKeywords(QStringList(MakroWords().begin(), MakroWords().end()));
}

// Returns true when a keyword was refused, not on success. The lines are written to the object in
// either case, so the caller has to act on the result. Without check nothing is asked and the
// result is false.
bool TMakroPage::StoreMacroLines(bool check) {
    const QString memo = AnwMBox->toPlainText();
    // Splitting an empty text would give one empty line; an empty memo is to store none.
    const QStringList memoLines = memo.isEmpty() ? QStringList() : memo.split(u'\n');
    bool refused = false;
    if (check) {
        const QString message = objectmacro::refusedKeywordMessage(model_, memoLines);
        if (!message.isEmpty()) {
            model_.prompts().showMessage(MessageKind::Error, message);
            refused = true;
        }
    }
    // Rebuilt from scratch out of the kept and the typed lines, so LoadMacroLines must have filled
    // MrkAuto from this object before.
    obj_->AnwList.clear();
    for (const QString& line : objectmacro::storeLines(MrkAuto, memoLines))
        obj_->AnwList.add(line);
    return refused;
}

// Fills the interval, the run options and the grid from the object; the macro lines are loaded
// separately by LoadMacroLines.
void TMakroPage::loadSettings() {
    const TPSObj& o = *obj_;
    SWCB->setCurrentIndex(objectmacro::intervalIndex(o.ExecTime));
    ReceiveExecCB->setChecked(o.ExecEvent & ExecOnReceipt);
    ChangeExecCB->setChecked(o.ExecEvent & ExecOnChange);
    // Without a receiving device there is nothing to run on.
    ReceiveExecCB->setVisible((o.HdwTyp & 2) != 0);
    const QList<objectmacro::Variable> vars = objectmacro::variables(o);
    // Without this the first name set would call keepOneEmptyRow, which would add and remove rows
    // while the grid is still being filled.
    const QSignalBlocker block(VGrid);
    VGrid->clearContents();
    setRowCount(static_cast<int>(vars.size()));
    for (int i = 0; i < vars.size(); ++i) {
        VGrid->setItem(i, kNameColumn, new QTableWidgetItem(vars[i].name));
        VGrid->setItem(i, kTypeColumn, new QTableWidgetItem(vars[i].type));
        VGrid->setItem(i, kStartColumn, new QTableWidgetItem(vars[i].start));
    }
    // Two rows mean one variable and the empty closing row, the least there is to delete from.
    DelVarBtn->setEnabled(VGrid->rowCount() >= 2);
}

// One row more than there are variables: 3 variables give 4 rows, the last one empty for the next
// entry.
void TMakroPage::setRowCount(int variables) {
    VGrid->setRowCount(variables + 1);
}

// Returns a record for every grid row, the empty closing row included, so that the position in the
// list equals the row in the grid. Names are trimmed, type and start value are taken as they are.
QList<objectmacro::Variable> TMakroPage::variableRows() const {
    QList<objectmacro::Variable> rows;
    for (int r = 0; r < VGrid->rowCount(); ++r)
        rows << objectmacro::Variable{cellText(VGrid, r, kNameColumn).trimmed(),
                                      cellText(VGrid, r, kTypeColumn), cellText(VGrid, r, kStartColumn)};
    return rows;
}

// Writes interval, run options and variables into the object. Whether it runs on input is not
// shown on this page, so the caller passes it in.
void TMakroPage::storeSettings(bool executeOnInput) {
    TPSObj& o = *obj_;
    // An interval the box does not list stays as it is until another is chosen.
    if (SWCB->currentIndex() != objectmacro::intervalIndex(o.ExecTime))
        o.ExecTime = static_cast<std::uint16_t>(objectmacro::intervalCode(SWCB->currentIndex()));
    // The run options as chosen; unchanged, the stored value stays with the bits the
    // page does not show.
    const int shown = ExecOnReceipt | ExecOnChange | ExecOnInput;
    // A hidden ReceiveExecCB still counts with the state loadSettings gave it, so an object
    // without receiving device keeps that bit.
    const int chosen = (ReceiveExecCB->isChecked() ? ExecOnReceipt : 0) |
                       (ChangeExecCB->isChecked() ? ExecOnChange : 0) | (executeOnInput ? ExecOnInput : 0);
    // The comparison covers just the three shown bits. Ticking ChangeExecCB beside a stored
    // ExecOnReceipt makes the two differ and stores exactly ExecOnReceipt | ExecOnChange.
    if (chosen != (o.ExecEvent & shown)) o.ExecEvent = static_cast<std::uint16_t>(chosen);
    // A cell still being edited counts with its editor's text.
    if (QWidget* editor = VGrid->focusWidget(); editor && editor != VGrid && VGrid->isAncestorOf(editor))
        QMetaObject::invokeMethod(VGrid, "commitData", Q_ARG(QWidget*, editor));
    // Read after the commit above, which may change a cell and add a row. That commit is called by
    // name because commitData is a protected slot of the view.
    objectmacro::storeVariables(o, variableRows());
}

void TMakroPage::ShowErrorPanel(const QString& message) {
    PgmErrLb->setText(message);
    VarDefPn->hide();
    PgmErrPn->show();
}

void TMakroPage::focusMacroLines() { AnwMBox->setFocus(); }

// A disabled interval box cannot take the focus, so the next widget in the tab order gets it.
void TMakroPage::focusFirstField() {
    if (SWCB->isEnabled()) SWCB->setFocus();
    else focusNextChild();
}

// The row counts from 0, as in variableRows; the cell entered is the type, column 1.
void TMakroPage::focusVariable(int row) {
    VGrid->setCurrentCell(row, 1);
    VGrid->setFocus();
}

// Selects from the position to the end of its line: in "ab<line break>cd", position 1 selects "b"
// and position 4 selects "d". Positions outside the text are pulled to its start or end, where the
// selection may be empty.
void TMakroPage::selectFromPosition(int position) {
    QTextCursor c = AnwMBox->textCursor();
    const int end = AnwMBox->document()->characterCount() - 1;
    c.setPosition(qBound(0, position, end));
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    AnwMBox->setTextCursor(c);
}

void TMakroPage::selectLine(int line) {
    if (line < 1) return;
    const QTextBlock block = AnwMBox->document()->findBlockByNumber(line - 1);
    if (!block.isValid()) return;
    QTextCursor c(block);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    AnwMBox->setTextCursor(c);
    // With wrapping off the scroll bar counts in lines, so this brings the line to the top as far
    // as the text is long enough.
    AnwMBox->verticalScrollBar()->setValue(line - 1);
}

// The editor gets a copy of the text, so Cancel leaves the memo as it was. The object itself is
// not written here; that waits for StoreMacroLines.
void TMakroPage::EditBtnClick() {
    TEditorF editor(model_, this);
    editor.setWindowTitle(editor.windowTitle() + u" ["_s + obj_->ObjNam + u']');
    editor.setKeywords(macro_->keywords());
    editor.setLines(AnwMBox->toPlainText().split(u'\n'));
    // After setLines, because the caret is bounded to the text the editor already holds.
    editor.setCaretPosition(AnwMBox->textCursor().position());
    if (ExecModal(editor) == QDialog::Accepted) {
        AnwMBox->setPlainText(editor.lines().join(u'\n'));
        // setPlainText puts the caret at the start, so the editor's caret is set again afterwards.
        macro_->setCaret(editor.caretPosition());
        AnwMBox->ensureCursorVisible();
    }
    AnwMBox->setFocus();
    updateCaretPosition();
}

void TMakroPage::MakroMenBtnClick() {
    // The menu editor is given the object, not the memo, so the typed lines must be in the object
    // first. They go in without the keyword check.
    StoreMacroLines(false);
    TEditMakroF editor(model_, this);
    editor.Init0();
    editor.Init(*obj_);
    ExecModal(editor);
    // Loaded again whatever the dialog's result, so memo, list and buttons match the object as it
    // is now.
    LoadMacroLines();
    if (afterMenuEditor) afterMenuEditor();
}

// Puts the listed lines in front of the typed ones in the memo and empties the list. The object
// keeps its old lines until the next StoreMacroLines.
void TMakroPage::AutoToManBtnClick() {
    QStringList lines;
    for (int i = 0; i < AutoAnwLB->count(); ++i)
        lines << AutoAnwLB->item(i)->text();
    const QString memo = AnwMBox->toPlainText();
    // An empty memo would add a blank line at the end: "A" and "B" listed give "A", "B", and with
    // "C" typed "A", "B", "C".
    if (!memo.isEmpty() || lines.isEmpty()) lines += memo.split(u'\n');
    AnwMBox->setPlainText(lines.join(u'\n'));
    // These lines are typed text now; left in MrkAuto they would be handed to storeLines a second
    // time.
    MrkAuto.clear();
    AutoAnwLB->clear();
    AutoAnwLB->hide();
    AutoToManBtn->hide();
    MakroMenBtn->setEnabled(true);
}

void TMakroPage::DelVarBtnClick() {
    const int row = VGrid->currentRow();
    // The closing row cannot be deleted: of 4 rows, 0 to 2 can go and row 3 stays.
    if (VGrid->rowCount() > 1 && row >= 0 && row < VGrid->rowCount() - 1) VGrid->removeRow(row);
    DelVarBtn->setEnabled(VGrid->rowCount() >= 2);
}

void TMakroPage::gridCellChanged(int row, int) {
    // The grid reports row -1 when it has no current cell.
    if (row < 0) return;
    DelVarBtn->setEnabled(VGrid->rowCount() >= 2);
    keepOneEmptyRow();
}

// Keeps exactly the closing row free for a new variable, judging rows by their name alone. The
// signals are blocked because inserting, removing and clearing would otherwise call this method
// again through the grid's connections.
void TMakroPage::keepOneEmptyRow() {
    const QSignalBlocker block(VGrid);
    const int rows = VGrid->rowCount();
    if (rows == 0 || !cellText(VGrid, rows - 1, kNameColumn).trimmed().isEmpty()) {
        VGrid->insertRow(rows);
        return;
    }
    // Trailing empty rows fold into one; the last keeps no type or start value.
    int last = rows - 1;
    // Names "A", "", "" with row 0 current: row 1 is empty, so row 2 goes; then row 0 has a name
    // and the loop ends with 2 rows. The current row is not removed while the user is in it, and
    // empty rows between named ones stay.
    while (last > 0 && cellText(VGrid, last - 1, kNameColumn).trimmed().isEmpty() &&
           VGrid->currentRow() < last) {
        VGrid->removeRow(last);
        --last;
    }
    // A type or start value chosen in the closing row without a name is therefore gone at the next
    // change of cell.
    for (int column : {kTypeColumn, kStartColumn})
        if (QTableWidgetItem* item = VGrid->item(last, column)) item->setText(QString());
}

void TMakroPage::updateCaretPosition() {
    CursorPosLb->setText(CaretPositionText(AnwMBox, u"/"_s));
}

bool TMakroPage::eventFilter(QObject* watched, QEvent* event) {
    // Escape closes an open pick list; with none open it is the dialog's Escape.
    if (watched == AnwMBox && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (!macro_->objectList()->isHidden() || !macro_->keywordList()->isHidden())) {
        // Consumed here, so the same key press does not also close the dialog.
        macro_->closePickLists();
        return true;
    }
    // A double click in the text opens the text editor; it is consumed, so the memo does not
    // select a word.
    if (watched == AnwMBox->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        EditBtnClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quintor
