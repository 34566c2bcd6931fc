/*
 * Edits a list of timed entries in a four-column grid, one cell at a time, through one of four
 * editors laid over the grid. load() splits the object's lines into cells and store() joins them
 * again; in between, edits and deletions change only the grid. SelectCell() copies a cell's text
 * into the matching editor, and that editor's exit handler writes it back to the row kept in
 * AktSteGridRow. eventFilter() turns Tab, Return and loss of focus into calls to those handlers,
 * with tabPressed_ telling them to open the next cell. selecting_ keeps cursor moves made by the
 * code from opening editors.
 */
#include "config/devedit/SwitchTable.h"

#include "common/qt/TextFields.h"
#include "config/model/ProjectModel.h"
#include "controls/ClockInpE.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {
// What a time field displays while no digit is entered. The exit handlers turn it into an empty
// cell, so that store() can recognise a missing time.
const QString kEmptyTime = u"  :  :  "_s;
const QString kSunrise = u"Sonnenaufgang"_s;
const QString kSunset = u"Sonnenuntergang"_s;
const QString kOff = u"aus"_s;
const QString kMarker = u"Zeittabelle"_s;
} // namespace

TSwitchTable::TSwitchTable(ProjectModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // The grid holds data rows only, while kMinRows counts the header too: 14 gives 13 grid rows.
    SteGrid = new QTableWidget(kMinRows - 1, 4, this);
    SteGrid->setObjectName(u"SteGrid"_s);
    SteGrid->setHorizontalHeaderLabels({QString(), u"Wochentag"_s, u"Uhrzeit"_s, u"Dauer"_s});
    SteGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SteGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SteGrid->verticalHeader()->hide();
    const int rowHeight = std::max(16, fontMetrics().height() + 4);
    SteGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
    const int widths[] = {50, 89, 58, 56};
    for (int c = 0; c < 4; ++c)
        SteGrid->setColumnWidth(c, widths[c] + 20);
    SteGrid->setColumnHidden(3, true);
    SteGrid->setMinimumWidth(300);

    // The editors are children of the viewport, so that the cell rectangles from visualRect() are
    // already in their coordinates.
    ValCB = new QComboBox(SteGrid->viewport());
    ValCB->setObjectName(u"ValCB"_s);
    TagCB = new QComboBox(SteGrid->viewport());
    TagCB->setObjectName(u"TagCB"_s);
    TagCB->addItems(model_.DayList.texts());
    ClockEdt = new TClockInpE(SteGrid->viewport());
    ClockEdt->setObjectName(u"ClockEdt"_s);
    ClockEdt->setInputMask(QString::fromLatin1(TClockInpE::kSunTimeMask));
    ClockEdt->Init(1, TClockInpE::kSec5 | TClockInpE::kOnlyClock);
    DauerEdt = new TClockInpE(SteGrid->viewport());
    DauerEdt->setObjectName(u"DauerEdt"_s);
    DauerEdt->Init(1, TClockInpE::kTimeVal);
    for (TClockInpE* field : {ClockEdt, DauerEdt})
        connect(field, &TClockInpE::inputError, this, [this](short, int state) { emit timeInputError(state); });
    for (QWidget* editor : {static_cast<QWidget*>(ValCB), static_cast<QWidget*>(TagCB),
                            static_cast<QWidget*>(ClockEdt), static_cast<QWidget*>(DauerEdt)}) {
        // Hidden is the resting state: openEditor() and the exit handlers read isHidden() to tell
        // whether an editor is in use.
        editor->hide();
        editor->installEventFilter(this);
    }
    // activated comes from a user's choice, not from setCurrentIndex(), so filling the list in
    // SelectCell() does not end the edit at once.
    connect(ValCB, &QComboBox::activated, this, [this] { ValCBExit(); });
    connect(TagCB, &QComboBox::activated, this, [this] { TagCBExit(); });
    connect(SteGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (!selecting_ && row >= 0 && column >= 0) SelectCell(column, row + 1);
    });
    // A click on the cell that is already current does not emit currentCellChanged, so this opens
    // its editor again. If that signal has just opened an editor, openEditor() is not null and
    // nothing is done twice.
    connect(SteGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (!selecting_ && openEditor() == nullptr) SelectCell(column, row + 1);
    });
    connect(SteGrid->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { HideGridEditors(); });

    DelBtn = new QPushButton(u"Eintrag &löschen"_s, this);
    DelBtn->setAutoDefault(false); // Return never deletes
    DelBtn->setObjectName(u"DelBtn"_s);
    DelAllBtn = new QPushButton(u"&Alle löschen"_s, this);
    DelAllBtn->setAutoDefault(false); // Return never deletes
    DelAllBtn->setObjectName(u"DelAllBtn"_s);
    connect(DelBtn, &QPushButton::clicked, this, &TSwitchTable::DelBtnClick);
    connect(DelAllBtn, &QPushButton::clicked, this, &TSwitchTable::DelAllBtnClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DelBtn);
    buttons->addWidget(DelAllBtn);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SteGrid);
    layout->addLayout(buttons);
}

void TSwitchTable::setValues(const QStringList& values) {
    ValCB->clear();
    ValCB->addItems(values);
}

// Hiding the column keeps its texts, and store() still writes them. The flag also decides where
// Tab goes after the time.
void TSwitchTable::setDurationColumn(bool shown) {
    duration_ = shown;
    SteGrid->setColumnHidden(3, !shown);
}

// The header item exists because the constructor sets a label for each column, even an empty one
// for this column.
void TSwitchTable::setValueHeader(const QString& text) {
    SteGrid->horizontalHeaderItem(0)->setText(text);
}

void TSwitchTable::setEditable(bool editable) {
    SteGrid->setEnabled(editable);
    DelBtn->setEnabled(editable);
    DelAllBtn->setEnabled(editable);
}

int TSwitchTable::rowCount() const {
    return SteGrid->rowCount() + 1;
}

// Takes a count that includes the header and keeps at least one data row.
void TSwitchTable::setRowCount(int rows) {
    SteGrid->setRowCount(std::max(rows, 2) - 1);
}

QString TSwitchTable::cell(int column, int row) const {
    const QTableWidgetItem* item = row >= 1 ? SteGrid->item(row - 1, column) : nullptr;
    return item ? item->text() : QString();
}

// Rows outside the data are ignored. Items are created on first use, and the grid owns them from
// setItem() on.
void TSwitchTable::setCell(int column, int row, const QString& text) {
    if (row < 1 || row >= rowCount()) return;
    QTableWidgetItem* item = SteGrid->item(row - 1, column);
    if (!item) {
        item = new QTableWidgetItem;
        SteGrid->setItem(row - 1, column, item);
    }
    item->setText(text);
}

void TSwitchTable::load(TPSObj& obj) {
    HideGridEditors();
    const TextList& lines = obj.timeTable();
    // Grows to the header, the lines and one spare row: 14 lines do not fit 14 rows, so the count
    // becomes 16. The table is not made smaller here, which is why the cells are blanked before
    // they are filled.
    if (rowCount() < lines.count() + 1) setRowCount(lines.count() + 2);
    for (int r = 1; r < rowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            setCell(c, r, QString());
    for (int i = 0; i < lines.count(); ++i)
        for (int c = 0; c < 4; ++c)
            setCell(c, i + 1, GetSepField(c + 1, lines.text(i)));
}

// Reads the cells only, so text still in an open editor is not included until its exit handler has
// run. Incomplete rows are dropped and the gaps close; an empty duration is allowed and leaves a
// trailing semicolon.
void TSwitchTable::store(TPSObj& obj) const {
    TextList& lines = obj.timeTable();
    lines.clear();
    for (int r = 1; r < rowCount(); ++r) {
        if (cell(0, r).isEmpty() || cell(1, r).isEmpty() || cell(2, r).isEmpty()) continue;
        lines.add(cell(0, r) + u';' + cell(1, r) + u';' + cell(2, r) + u';' + cell(3, r));
    }
    if (!obj.SysVars.contains(kMarker)) obj.SysVars += kMarker + u"&4&1&0&1&"_s;
}

QWidget* TSwitchTable::openEditor() const {
    for (QWidget* editor : {static_cast<QWidget*>(ValCB), static_cast<QWidget*>(TagCB),
                            static_cast<QWidget*>(ClockEdt), static_cast<QWidget*>(DauerEdt)})
        if (!editor->isHidden()) return editor;
    return nullptr;
}

// setCurrentCell() emits currentCellChanged before it returns, so the flag has to surround the
// call; otherwise the move would open an editor.
void TSwitchTable::moveCursor(int column, int row) {
    selecting_ = true;
    SteGrid->setCurrentCell(row - 1, column);
    selecting_ = false;
}

void TSwitchTable::placeEditor(QWidget* editor, int column, int row) {
    const QRect rect = SteGrid->visualRect(SteGrid->model()->index(row - 1, column));
    editor->setGeometry(rect.adjusted(0, -2, 0, 2));
    editor->show();
    editor->raise();
}

// Does not call the exit handlers itself. The grid cursor returns to the first data cell, but
// AktSteGridRow keeps the row last edited, which DelBtnClick() relies on.
void TSwitchTable::HideGridEditors() {
    ValCB->hide();
    TagCB->hide();
    ClockEdt->hide();
    DauerEdt->hide();
    moveCursor(0, 1);
}

void TSwitchTable::SelectCell(int column, int row) {
    if (row < 1 || row >= rowCount() || column < 0 || column > 3) return;
    DelBtn->setEnabled(rowCount() >= 3);
    ValCB->hide();
    TagCB->hide();
    ClockEdt->hide();
    DauerEdt->hide();
    moveCursor(column, row);
    const QString text = cell(column, row);
    switch (column) {
    case 0: {
        MerkS = text;
        const int at = ValCB->findText(text);
        // A text that is not in the list shows the first choice, and leaving the editor then
        // writes that choice into the cell. An empty list gives -1.
        ValCB->setCurrentIndex(at >= 0 ? at : (ValCB->count() > 0 ? 0 : -1));
        placeEditor(ValCB, column, row);
        break;
    }
    case 1: {
        const int at = TagCB->findText(text);
        TagCB->setCurrentIndex(at >= 0 ? at : 0);
        placeEditor(TagCB, column, row);
        break;
    }
    case 2:
        // The field's input mask works with the short forms, while the cell and the stored line
        // carry the full words; ClockEdtExit() converts back.
        ClockEdt->setText(text == kSunrise ? u"SA"_s : text == kSunset ? u"SU"_s : text);
        placeEditor(ClockEdt, column, row);
        ClockEdt->setFocus();
        ClockEdt->setCursorPosition(0);
        break;
    case 3:
        if (cell(0, row) == kOff) {
            model_.prompts().showMessage(MessageKind::Error,
                                         u"Ausschalten für eine bestimmte Dauer wird nicht unterstützt"_s);
            return;
        }
        DauerEdt->setText(text);
        placeEditor(DauerEdt, column, row);
        DauerEdt->setFocus();
        DauerEdt->setCursorPosition(0);
        break;
    }
    AktSteGridCol = column;
    AktSteGridRow = row;
    // Opening the last row adds another below it, so there is a row to go on to: row 13 of 14
    // makes the count 15.
    if (row == rowCount() - 1) setRowCount(rowCount() + 1);
    tabPressed_ = false;
    SteGrid->viewport()->update();
}

// Moves on only if Tab ended the edit. The flag is used up first, so that one key press opens one
// further cell.
void TSwitchTable::leaveWithTab(int column, int row) {
    if (!tabPressed_) return;
    tabPressed_ = false;
    SelectCell(column, row);
}

// A choice and the later loss of focus can both end the same edit; the hidden check makes the
// second call do nothing.
void TSwitchTable::ValCBExit() {
    if (ValCB->isHidden()) return;
    const int row = AktSteGridRow;
    // Without choices there is nothing to take: the cell keeps the value it has.
    if (ValCB->count() > 0) setCell(0, row, ValCB->currentText());
    // Looks at the cell, not the list, so that a value kept for lack of choices also clears the
    // duration.
    if (cell(0, row) == kOff) setCell(3, row, QString());
    ValCB->hide();
    leaveWithTab(1, row);
}

void TSwitchTable::TagCBExit() {
    if (TagCB->isHidden()) return;
    const int row = AktSteGridRow;
    setCell(1, row, TagCB->currentText());
    TagCB->hide();
    leaveWithTab(2, row);
}

void TSwitchTable::ClockEdtExit() {
    if (ClockEdt->isHidden()) return;
    const int row = AktSteGridRow;
    ClockEdt->MaskEditExit();
    const QString text = ClockEdt->displayText();
    // The two sun times are recognised before CheckInp(), so they do not have to pass as a clock
    // time. A failed check leaves the cell with its previous text, and a blank time empties it,
    // which makes store() skip the row.
    if (text.left(2) == u"SA"_s)
        setCell(2, row, kSunrise);
    else if (text.left(2) == u"SU"_s)
        setCell(2, row, kSunset);
    else if (ClockEdt->CheckInp() != 0)
        model_.prompts().showMessage(MessageKind::Error, u"Ungültige Uhrzeit"_s);
    else
        setCell(2, row, text == kEmptyTime ? QString() : text);
    ClockEdt->clear();
    ClockEdt->hide();
    // Without a duration column the time is the last cell of a row, so Tab goes to the value of
    // the next row.
    leaveWithTab(duration_ ? 3 : 0, duration_ ? row : row + 1);
}

void TSwitchTable::DauerEdtExit() {
    if (DauerEdt->isHidden()) return;
    const int row = AktSteGridRow;
    DauerEdt->MaskEditExit();
    const QString text = DauerEdt->displayText();
    if (DauerEdt->CheckInp() != 0)
        model_.prompts().showMessage(MessageKind::Error, u"Ungültige Uhrzeit"_s);
    else
        setCell(3, row, text == kEmptyTime ? QString() : text);
    DauerEdt->hide();
    leaveWithTab(0, row + 1);
}

void TSwitchTable::DelBtnClick() {
    const int row = AktSteGridRow;
    // The remembered row can lie past the end: editing row 14 and then deleting all leaves 14
    // rows, whose last data row is 13.
    if (row < 1 || row >= rowCount()) return;
    HideGridEditors();
    // Moves the later rows up by one and blanks the last. Deleting row 3 of 14 copies rows 4 to 13
    // into 3 to 12 and empties row 13; the count stays at kMinRows, while a longer table loses one
    // row.
    for (int r = row; r < rowCount() - 1; ++r)
        for (int c = 0; c < 4; ++c)
            setCell(c, r, cell(c, r + 1));
    for (int c = 0; c < 4; ++c)
        setCell(c, rowCount() - 1, QString());
    if (rowCount() > kMinRows) setRowCount(rowCount() - 1);
}

void TSwitchTable::DelAllBtnClick() {
    const MessageAnswer answer = model_.prompts().showMessage(
        MessageKind::Warning, u"Wenn Sie jetzt auf OK klicken werden alle Einträge gelöscht.\nist das richtig?"_s,
        MessageButtons::OkCancelDefaultCancel);
    if (answer != MessageAnswer::Ok) return;
    HideGridEditors();
    // The rows that remain after the table shrinks have to be blanked as well, since setRowCount()
    // keeps their texts.
    for (int r = 1; r < rowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            setCell(c, r, QString());
    setRowCount(kMinRows);
}

bool TSwitchTable::eventFilter(QObject* watched, QEvent* event) {
    auto leave = [&] {
        if (watched == ValCB)
            ValCBExit();
        else if (watched == TagCB)
            TagCBExit();
        else if (watched == ClockEdt)
            ClockEdtExit();
        else if (watched == DauerEdt)
            DauerEdtExit();
    };
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab) {
            // Has to be set before leave(), because the exit handler reads it to open the next
            // cell. Returning true keeps Qt from moving the focus as well.
            tabPressed_ = true;
            leave();
            return true;
        }
        // Return ends the cell's input; it must not reach the window's default button.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (watched == ClockEdt || watched == DauerEdt)) {
            leave();
            return true;
        }
        if (watched == ValCB && key->text() == QString(QChar(12))) {
            tabPressed_ = true;
            ValCBExit();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // An exit handler that finds its editor hidden returns without using up the flag, so a
        // leftover Tab is forgotten when an edit starts.
        tabPressed_ = false;
    } else if (event->type() == QEvent::FocusOut) {
        auto* focus = static_cast<QFocusEvent*>(event);
        // A combo box's own drop-down takes the focus without leaving the editor.
        if (focus->reason() != Qt::PopupFocusReason) leave();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quintor
