/*
 * Gives table dialogs a grid with editors laid over its cells, and keeps track of what the user
 * changed. A click reaches selectCell, which commits the open editor through the subclass's
 * commitEditor and then lets openCell open the next one. Commits go to aktRow_ and aktCol_;
 * selectCell does not set these, so openCell has to. openingRows_ serves to detect changes, while
 * shownRows_ runs parallel to the grid rows and must shrink with them on each deletion.
 */
#include "client/dialogs/TimeTableGridDialog.h"

#include "client/dialogs/DialogMessages.h"
#include "client/model/ClientTextHelpers.h"
#include "controls/ClockInpE.h"
#include "controls/MaskedText.h"
#include "controls/OkCancel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace lumara {

namespace {

// Enter in an editor leaves it.
class ReturnFilter : public QObject {
public:
    ReturnFilter(QObject* parent, std::function<void(QWidget*)> onReturn)
        : QObject(parent), onReturn_(std::move(onReturn)) {}
    // Sees the key before the editor does; returning true keeps Enter from the editor and from the
    // dialog behind it. The cast holds because the filter is installed on widgets only.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onReturn_(static_cast<QWidget*>(watched));
                return true;
            }
        }
        return false;
    }

private:
    std::function<void(QWidget*)> onReturn_;
};

// The rows holding any text.
std::vector<QStringList> FilledRows(const std::vector<TimeTableRow>& rows) {
    // Blanks alone do not make a row filled, but filled rows are copied untrimmed, so a space
    // added to one still counts as a change.
    std::vector<QStringList> filled;
    for (const TimeTableRow& row : rows)
        if (std::any_of(row.Cells.begin(), row.Cells.end(), [](const QString& c) { return !c.trimmed().isEmpty(); }))
            filled.push_back(row.Cells);
    return filled;
}

} // namespace

TTimeTableGridDialog::TTimeTableGridDialog(QWidget* parent, const QString& caption, const QStringList& headers,
                                           const std::vector<int>& widths)
    : QDialog(parent) {
    setWindowTitle(caption);
    mainLayout = new QVBoxLayout(this);
    SteGrid = new QTableWidget(0, static_cast<int>(headers.size()), this);
    SteGrid->setObjectName(QStringLiteral("SteGrid"));
    SteGrid->setHorizontalHeaderLabels(headers);
    SteGrid->verticalHeader()->setVisible(false);
    SteGrid->verticalHeader()->setDefaultSectionSize(20);
    SteGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SteGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SteGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    int total = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        SteGrid->setColumnWidth(static_cast<int>(i), widths[i]);
        total += widths[i];
    }
    // The extra 30 pixels leave room for the scroll bar that always shows: widths 100, 80 and 80
    // give a minimum of 290.
    SteGrid->setMinimumSize(total + 30, 240);
    connect(SteGrid, &QTableWidget::cellClicked, this, [this](int row, int column) { selectCell(row, column); });
    mainLayout->addWidget(SteGrid, 1);

    DelBtn = new QPushButton(this);
    DelBtn->setObjectName(QStringLiteral("DelBtn"));
    const OkCancelRow buttons = BuildOkCancelRow(this, {.okFirst = true,
                                                        .okText = QStringLiteral("OK"),
                                                        .okName = QStringLiteral("OKBt"),
                                                        .cancelName = QStringLiteral("CancelBt"),
                                                        .cancelText = QStringLiteral("Abbrechen"),
                                                        .autoDefault = false});
    OKBt = buttons.ok;
    CancelBt = buttons.cancel;
    // Enter must not delete a row, as it could if the dialog took this button for its default.
    DelBtn->setAutoDefault(false);
    buttons.layout->insertWidget(0, DelBtn); // the delete button left, OK and cancel right
    mainLayout->addLayout(buttons.layout);
    connect(CancelBt, &QPushButton::clicked, this, &QDialog::reject);
}

QString TTimeTableGridDialog::cellText(int row, int column) const {
    const QTableWidgetItem* item = SteGrid->item(row, column);
    return item ? item->text() : QString();
}

int TTimeTableGridDialog::rowCount() const {
    return SteGrid->rowCount();
}

int TTimeTableGridDialog::columnCount() const {
    return SteGrid->columnCount();
}

// A cell has no item until its first write; the grid owns the one made here. Rows outside the grid
// are ignored, which removeRow relies on when the grid is empty and it clears row -1.
void TTimeTableGridDialog::setCellText(int row, int column, const QString& text) {
    if (row < 0 || row >= SteGrid->rowCount()) return;
    QTableWidgetItem* item = SteGrid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        SteGrid->setItem(row, column, item);
    }
    item->setText(text);
}

void TTimeTableGridDialog::setRowCount(int rows) {
    SteGrid->setRowCount(std::max(rows, 0));
}

// Cells without a source text are emptied, not skipped: 2 rows with a count of 5 leave rows 2 to 4
// blank, whatever they held before.
void TTimeTableGridDialog::setRows(const std::vector<TimeTableRow>& rows, int count) {
    setRowCount(count);
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < columnCount(); ++c)
            setCellText(r, c,
                        r < static_cast<int>(rows.size()) && c < rows[static_cast<std::size_t>(r)].Cells.size()
                            ? rows[static_cast<std::size_t>(r)].Cells.at(c)
                            : QString());
}

std::vector<TimeTableRow> TTimeTableGridDialog::gridRows() const {
    std::vector<TimeTableRow> rows;
    for (int r = 0; r < rowCount(); ++r) {
        TimeTableRow row;
        for (int c = 0; c < columnCount(); ++c)
            row.Cells << cellText(r, c);
        rows.push_back(row);
    }
    return rows;
}

void TTimeTableGridDialog::keepOpeningRows() {
    // Read back from the grid and not from the caller's rows, so that both sides of the later
    // comparison have been fitted to the column count in the same way.
    openingRows_ = FilledRows(gridRows());
}

bool TTimeTableGridDialog::changed() const {
    // Text still in an open editor does not count until leaveEditor has committed it.
    return FilledRows(gridRows()) != openingRows_;
}

void TTimeTableGridDialog::removeRow(int row, bool dropRow) {
    // Runs from the top down, so each row is copied up before it is overwritten. Removing row 0 of
    // A, B, C gives B, C and an empty row, which dropRow then cuts off.
    for (int r = row; r + 1 < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            setCellText(r, c, cellText(r + 1, c));
    for (int c = 0; c < columnCount(); ++c)
        setCellText(rowCount() - 1, c, QString());
    if (dropRow) setRowCount(rowCount() - 1);
}

void TTimeTableGridDialog::setUpChangeOnly(const QString& intro) {
    auto* text = new QLabel(intro, this);
    text->setWordWrap(true);
    mainLayout->insertWidget(0, text);
    DelBtn->setText(QStringLiteral("Zeile &löschen"));
    DelBtn->setEnabled(false);
    connect(DelBtn, &QPushButton::clicked, this, &TTimeTableGridDialog::deleteSelectedRow);
    TagCB = addCombo(QStringLiteral("TagCB"));
    TagCB->addItems(InitDayList());
}

void TTimeTableGridDialog::showRows(const std::vector<TimeTableRow>& rows) {
    if (rows.empty()) {
        setRowCount(1);
        // A disabled grid takes no clicks, so no editor opens over the placeholder row and the
        // delete button stays off.
        SteGrid->setEnabled(false);
    } else {
        setRows(rows, static_cast<int>(rows.size()));
    }
    keepOpeningRows();
    shownRows_ = rows;
}

std::vector<TimeTableRow> TTimeTableGridDialog::rowsToWrite() const {
    std::vector<TimeTableRow> rows = gridRows();
    for (std::size_t r = 0; r < rows.size() && r < shownRows_.size(); ++r) {
        // Compared by position, which works because deleteSelectedRow erases from both lists.
        // After B of A, B, C is deleted, C is checked against the shown C at index 1. A row edited
        // and then set back to its old texts counts as untouched again.
        if (rows[r].Cells != shownRows_[r].Cells) continue;
        rows[r].Parts = shownRows_[r].Parts;
        rows[r].Untouched = true;
    }
    return rows;
}

void TTimeTableGridDialog::deleteSelectedRow() {
    // Commits first, while aktRow_ still means the row the editor lies over; later the text would
    // land in the row that moved up.
    leaveEditor();
    if (aktRow_ < 0 || aktRow_ >= rowCount()) {
        DialogInfo(this, QStringLiteral("Kein Eintrag ausgewählt"));
        return;
    }
    // Called while the row is still in the grid, so an override can still read its cells.
    rowDeleted(aktRow_);
    // The bounds check covers the placeholder row of an empty table, which has no entry here.
    if (aktRow_ < static_cast<int>(shownRows_.size())) shownRows_.erase(shownRows_.begin() + aktRow_);
    removeRow(aktRow_, true);
    // Deleting the bottom row moves the selection up: row 2 of 3 becomes row 1 of 2. The button
    // then goes off when a single row is left.
    if (aktRow_ >= rowCount()) aktRow_ = rowCount() - 1;
    DelBtn->setEnabled(rowCount() >= 2);
}

void TTimeTableGridDialog::hideEditors() {
    for (QWidget* editor : editors_)
        editor->hide();
}

void TTimeTableGridDialog::placeEditor(QWidget* editor, int row, int column) {
    // Scrolling comes first because visualRect depends on the scroll position.
    SteGrid->scrollToItem(SteGrid->item(row, column));
    const QRect cell = SteGrid->visualRect(SteGrid->model()->index(row, column));
    editor->setGeometry(cell.adjusted(0, 0, 0, 2));
    editor->show();
    editor->raise();
    editor->setFocus();
}

QComboBox* TTimeTableGridDialog::addCombo(const QString& name) {
    // As a child of the viewport the editor can use the rectangle from visualRect unconverted, and
    // it is clipped to the visible cells.
    auto* combo = new QComboBox(SteGrid->viewport());
    combo->setObjectName(name);
    combo->hide();
    combo->installEventFilter(new ReturnFilter(combo, [this](QWidget*) { leaveEditor(); }));
    editors_.push_back(combo);
    return combo;
}

TClockInpE* TTimeTableGridDialog::addClock(const QString& name, const QString& mask, unsigned char mode) {
    auto* edit = new TClockInpE(SteGrid->viewport());
    edit->setObjectName(name);
    edit->setInputMask(mask);
    edit->setMaxLength(8);
    edit->Init(1, mode);
    edit->hide();
    edit->installEventFilter(new ReturnFilter(edit, [this](QWidget* w) {
        // Remembered before the commit, which runs subclass code, so editorReturn gets the cell in
        // which Enter was pressed.
        const int row = aktRow_, column = aktCol_;
        leaveEditor();
        editorReturn(w, row, column);
    }));
    editors_.push_back(edit);
    return edit;
}

bool TTimeTableGridDialog::clockCell(TClockInpE* edit, QString& cell) {
    edit->MaskEditExit();
    const QString shown = MaskedText::read(*edit);
    bool ok = true;
    // Sunrise and sunset entries are no clock times, so they skip CheckInp.
    if (shown.startsWith(QStringLiteral("SA")) || shown.startsWith(QStringLiteral("SU"))) {
        cell = TimeCellFromEdit(shown);
    } else if (edit->CheckInp() != 0) {
        DialogError(this, QStringLiteral("Ungültige Uhrzeit"));
        ok = false;
    } else {
        cell = TimeCellFromEdit(shown);
    }
    // Emptied after a refusal too, so the rejected text does not stay in the editor.
    edit->clear();
    return ok;
}

void TTimeTableGridDialog::leaveEditor() {
    QWidget* editor = openEditor_;
    if (!editor) return;
    // Cleared before the commit: if commitEditor shows an error and leaveEditor is called again
    // meanwhile, that call returns at once and nothing is committed twice.
    openEditor_ = nullptr;
    commitEditor(editor, aktRow_, aktCol_);
    editor->hide();
}

void TTimeTableGridDialog::selectCell(int row, int column) {
    // A selection made while another is still running is dropped, since leaveEditor and openCell
    // run subclass code that may lead back here.
    if (selecting_ || row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    selecting_ = true;
    // Must precede openCell, because the commit still needs the old cell in aktRow_ and aktCol_.
    leaveEditor();
    hideEditors();
    DelBtn->setEnabled(rowCount() >= 2);
    SteGrid->setCurrentCell(row, column);
    openEditor_ = openCell(row, column);
    SteGrid->viewport()->update();
    selecting_ = false;
}

} // namespace lumara
