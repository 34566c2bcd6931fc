/*
 * Runs a table in which one editor per column floats over the selected cell, while the cell texts
 * in the grid hold the data. row_ and column_ name the cell being edited and are -1 when there is
 * nothing to write. selectCell stores the old cell through leaveEditor, moves the selection and
 * has placeEditor load the new one; the subclass supplies the loading and storing. OK stores the
 * open cell and then calls takeTable, where acceptRows can fill the list and close the dialog.
 */
#include "config/dialogs/TimeGridDialog.h"

#include "common/qt/TextFields.h"
#include "config/model/ProjectFileFormat.h"
#include "config/model/ProjectModel.h"
#include "config/model/TimeTableRows.h"
#include "config/model/UserPrompts.h"
#include "controls/ClockInpE.h"
#include "controls/MaskedText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quintor {

namespace {
// An entry with its colons but no digits. Trimming leaves the colons, so ClockEntryToCell has to
// compare with this text as well as test for empty.
const QString kBlank = QStringLiteral("  :  :  ");
} // namespace

void ChooseText(QComboBox& box, const QString& text) {
    const int i = box.findText(text, Qt::MatchExactly);
    box.setCurrentIndex(i < 0 ? 0 : i);
}

void PrepareClockEntry(TClockInpE& entry, bool duration) {
    entry.setInputMask(duration ? QStringLiteral("99:99:99; ")
                                : QString::fromLatin1(TClockInpE::kSunTimeMask));
    entry.Init(0, duration ? TClockInpE::kTimeVal : TClockInpE::kSec5 | TClockInpE::kOnlyClock);
    if (!duration) {
        entry.setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(&entry, &QWidget::customContextMenuRequested, &entry, [&entry](const QPoint& at) {
            QMenu menu;
            menu.addAction(QStringLiteral("Sonnen&aufgang"), &entry,
                           [&entry] { entry.setText(QStringLiteral("SA")); });
            menu.addAction(QStringLiteral("Sonnen&untergang"), &entry,
                           [&entry] { entry.setText(QStringLiteral("SU")); });
            menu.exec(entry.mapToGlobal(at));
        });
    }
}

// Sun times and the blank entry are tried first, as neither fits the digit pattern. A gap such as
// "1 :30:00" fails that pattern, and ValidTimeText is asked only when the entry is onlyClock(). On
// false the cell is left untouched.
bool ClockEntryToCell(const TClockInpE& entry, QString& cell) {
    const QString text = MaskedText::read(entry);
    if (text.startsWith(u"SA") || text.startsWith(u"SU")) {
        cell = SunTimeFromEntry(text);
        return true;
    }
    if (text.trimmed().isEmpty() || text == kBlank) {
        cell.clear();
        return true;
    }
    static const QRegularExpression full(QStringLiteral("^[0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    if (!full.match(text).hasMatch() || entry.CheckInp() != 0) return false;
    if (entry.onlyClock() && !ValidTimeText(text)) return false;
    cell = text;
    return true;
}

TimeGridDialog::TimeGridDialog(ProjectModel& model, UserPrompts& prompts, const TextList& stored,
                               const QString& caption, const QString& explanation, const QStringList& headers,
                               int designedRows, QWidget* parent)
    : QDialog(parent), model_(model), prompts_(prompts) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(explanation, this);
    text->setWordWrap(true);
    layout->addWidget(text);
    grid_ = new QTableWidget(designedRows, static_cast<int>(headers.size()), this);
    grid_->setHorizontalHeaderLabels(headers);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setDefaultSectionSize(22);
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_);
    auto* buttons = new QDialogButtonBox(this);
    delBtn_ = buttons->addButton(QStringLiteral("Zeile &löschen"), QDialogButtonBox::ActionRole);
    delBtn_->setAutoDefault(false); // Return never deletes
    delBtn_->setEnabled(false);
    okBtn_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    // Has to come before setEditor, which writes into editors_ by column. Columns without an
    // editor stay null.
    editors_.resize(static_cast<size_t>(headers.size()), nullptr);
    connect(delBtn_, &QPushButton::clicked, this, &TimeGridDialog::pressDeleteRow);
    connect(okBtn_, &QPushButton::clicked, this, &TimeGridDialog::pressOk);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (!moving_ && row >= 0 && column >= 0) selectCell(row, column);
    });
    tagCB_ = new QComboBox;
    tagCB_->addItems(model_.DayList.texts());
    setEditor(0, tagCB_);
    const QStringList entries = stored.texts();
    // Keeps at least one empty row after the data: with 10 designed rows, 9 entries fit as they
    // are, while 10 entries give 12 rows.
    if (grid_->rowCount() < entries.size() + 1) grid_->setRowCount(static_cast<int>(entries.size()) + 2);
    for (int r = 0; r < entries.size(); ++r)
        for (int c = 0; c < grid_->columnCount(); ++c)
            setCellText(r, c, GetSepField(c + 1, entries[r]));
}

void TimeGridDialog::loadDay(const QString& text) {
    ChooseText(*tagCB_, text);
}

void TimeGridDialog::storeDay(int row) {
    setCellText(row, 0, tagCB_->currentText());
}

bool TimeGridDialog::readClock(const TClockInpE& entry, QString& cell) {
    if (ClockEntryToCell(entry, cell)) return true;
    prompts_.showMessage(MessageKind::Error, QStringLiteral("Ungültige Uhrzeit"));
    return false;
}

void TimeGridDialog::pressOk() {
    if (leaveEditor()) takeTable();
}

void TimeGridDialog::acceptRows(TextList& list, const QStringList& rows) {
    list.clear();
    for (const QString& row : rows)
        list.add(row);
    accept();
}

QLabel* TimeGridDialog::addNote(const QString& text) {
    auto* note = new QLabel(text, this);
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    auto* box = static_cast<QVBoxLayout*>(layout());
    // Goes directly under the grid, so a later note stands above an earlier one.
    box->insertWidget(box->indexOf(grid_) + 1, note);
    return note;
}

void TimeGridDialog::setEditor(int column, QWidget* editor) {
    // placeEditor positions by visualRect, which is in viewport coordinates, so the viewport has
    // to be the parent.
    editor->setParent(grid_->viewport());
    editor->hide();
    editor->installEventFilter(this);
    editors_[static_cast<size_t>(column)] = editor;
}

void TimeGridDialog::setCellText(int row, int column, const QString& text) {
    QTableWidgetItem* item = grid_->item(row, column);
    // A cell that was never written has no item; the one created here then belongs to the table.
    // cellText reads a missing item as empty.
    if (!item) {
        item = new QTableWidgetItem;
        grid_->setItem(row, column, item);
    }
    item->setText(text);
}

int TimeGridDialog::rowCount() const { return grid_->rowCount(); }

QString TimeGridDialog::cellText(int row, int column) const {
    const QTableWidgetItem* item = grid_->item(row, column);
    return item ? item->text() : QString();
}

// Blank rows are included, the spare ones at the end too.
std::vector<QStringList> TimeGridDialog::rows() const {
    std::vector<QStringList> all;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid_->columnCount(); ++c)
            cells.append(cellText(r, c));
        all.push_back(cells);
    }
    return all;
}

void TimeGridDialog::placeEditor(int row, int column) {
    QWidget* editor = editors_[static_cast<size_t>(column)];
    if (!editor) return;
    const QRect rect = grid_->visualRect(grid_->model()->index(row, column));
    editor->setGeometry(rect.adjusted(0, 0, 0, 4));
    if (!loadEditor(row, column, cellText(row, column))) return;
    editor->show();
    editor->raise();
    editor->setFocus();
}

void TimeGridDialog::selectCell(int row, int column) {
    // The result is not used: after a refused entry the cell keeps its text and the selection
    // moves on, whereas Tab stays in the cell.
    if (row_ >= 0 && column_ >= 0 && (row != row_ || column != column_)) leaveEditor();
    delBtn_->setEnabled(grid_->rowCount() >= 3);
    for (QWidget* e : editors_)
        if (e) e->hide();
    row_ = row;
    column_ = column;
    // setCurrentCell emits currentCellChanged, whose handler would call selectCell again; moving_
    // holds it off.
    moving_ = true;
    grid_->setCurrentCell(row, column);
    moving_ = false;
    // Leaves at least one row below the selection, which Tab in the last column needs: with 10
    // rows, choosing row 8 or 9 gives 11.
    if (row >= grid_->rowCount() - 2) grid_->setRowCount(grid_->rowCount() + 1);
    placeEditor(row, column);
}

bool TimeGridDialog::leaveEditor() {
    // Asks for an editor in the column, not for a visible one, so storeEditor also runs where
    // loadEditor returned false.
    if (row_ < 0 || column_ < 0 || !editors_[static_cast<size_t>(column_)]) return true;
    return storeEditor(row_, column_);
}

void TimeGridDialog::pressDeleteRow() {
    if (row_ < 0 || row_ >= grid_->rowCount()) return;
    for (QWidget* e : editors_)
        if (e) e->hide();
    // The rows below are copied up by one and the last is blanked, so the row count stays: A, B, C
    // without A becomes B, C, empty.
    const int last = grid_->rowCount() - 1;
    for (int r = row_; r < last; ++r)
        for (int c = 0; c < grid_->columnCount(); ++c)
            setCellText(r, c, cellText(r + 1, c));
    for (int c = 0; c < grid_->columnCount(); ++c)
        setCellText(last, c, QString());
    const int keep = row_;
    // Tells selectCell that there is nothing to write. Otherwise, with a column other than 0 open,
    // the deleted row's editor would be stored into the row that moved up.
    row_ = column_ = -1;
    selectCell(keep, 0);
}

bool TimeGridDialog::eventFilter(QObject* watched, QEvent* event) {
    // Tab is consumed here, or Qt would move the focus to another widget. After the last column it
    // goes to column 0 of the next row; a refused entry keeps the cell open.
    if (event->type() == QEvent::KeyPress && column_ >= 0 && watched == editors_[static_cast<size_t>(column_)]) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !tabAdvances(column_)) return true; // stays in the cell
        if (key->key() == Qt::Key_Tab) {
            if (!leaveEditor()) return true;
            int row = row_, column = column_ + 1;
            if (column >= grid_->columnCount()) column = 0, ++row;
            row_ = column_ = -1; // already written
            selectCell(row, column);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quintor
