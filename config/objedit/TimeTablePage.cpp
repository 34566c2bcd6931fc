/*
 * Edits an object's time table in a grid with one editor widget per column laid over the selected
 * cell. load() splits the stored rows into cells, selectCell() opens the editor that belongs to
 * the column, and leaveEditor() takes its entry back into the cell as text. row_, column_ and
 * editing_ remember which cell the open editor belongs to, while moving_ keeps the page's own cell
 * changes from being taken for the user's. Changes stay in the grid until apply() compares the
 * rows with the stored ones and stores them if they differ.
 */
#include "config/objedit/TimeTablePage.h"

#include "common/qt/TextFields.h"
#include "config/model/ObjectTimeTable.h"
#include "config/model/ProjectFileFormat.h"
#include "config/model/TimeTableRows.h"
#include "controls/ClockInpE.h"
#include "controls/MaskedText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

constexpr int DesignedWidths[] = {50, 98, 91, 57};
constexpr int DesignedDataRows = 2; // 3 rows with the header
// No cap on the grid: load() and selectCell() may go past it. DelBtnClick() takes a row away only
// above this count, and DelAllBtnClick() sets the grid to exactly this many.
constexpr int MaxDataRows = 13;     // 14 rows with the header
// The fields of a stored row that the grid shows no column for (a duration beside a
// value without one), kept on the row's last cell.
constexpr int HiddenFieldsRole = Qt::UserRole + 1;

const QString kBlank = u"  :  :  "_s;

// The cell text of a time or duration field; false when it is no valid entry.
bool ClockCell(const TClockInpE& entry, bool sunTimes, QString& cell) {
    const QString text = MaskedText::read(entry);
    // A sun time skips the checks below. Only the time column asks for this; the duration column
    // does not.
    if (sunTimes && (text.startsWith(u"SA"_s) || text.startsWith(u"SU"_s))) {
        cell = SunTimeFromEntry(text);
        return true;
    }
    // An entry left blank is valid and empties the cell: without its spaces the unfilled mask is
    // just the two colons.
    if (QString(text).remove(u' ') == u"::"_s || text.trimmed().isEmpty() || text == kBlank) {
        cell.clear();
        return true;
    }
    // Each part needs both digits, so 08:30:00 goes on to the field's own check while a
    // half-filled 8 :30:00 is refused.
    static const QRegularExpression full(u"^[0-9]{2}:[0-9]{2}:[0-9]{2}$"_s);
    if (!full.match(text).hasMatch() || entry.CheckInp() != 0) return false;
    if (entry.onlyClock() && !ValidTimeText(text)) return false;
    cell = text;
    return true;
}

} // namespace

TTimeTablePage::TTimeTablePage(ProjectModel& m, const PPSObj& object, QWidget* parent)
    : QWidget(parent), model_(m), obj_(object) {
    auto* layout = new QVBoxLayout(this);
    SteGrid = new QTableWidget(DesignedDataRows, 4, this);
    SteGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SteGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SteGrid->verticalHeader()->setDefaultSectionSize(22);
    SteGrid->verticalHeader()->hide();
    layout->addWidget(SteGrid, 1);
    auto* buttons = new QHBoxLayout;
    DelBtn = new QPushButton(u"Eintrag &löschen"_s, this);
    DelBtn->setAutoDefault(false); // Return never deletes
    DelBtn->setObjectName(u"DelBtn"_s);
    DelAllBtn = new QPushButton(u"Alle löschen"_s, this);
    DelAllBtn->setAutoDefault(false); // Return never deletes
    DelAllBtn->setObjectName(u"DelAllBtn"_s);
    DelBtn->setEnabled(false);
    buttons->addWidget(DelBtn);
    buttons->addWidget(DelAllBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The editors are children of the viewport because visualRect() in selectCell() gives viewport
    // coordinates.
    ValCB = new QComboBox(SteGrid->viewport());
    TagCB = new QComboBox(SteGrid->viewport());
    TagCB->addItems(TimeTableDays());
    ClockEdt = new TClockInpE(SteGrid->viewport());
    ClockEdt->setInputMask(QString::fromLatin1(TClockInpE::kSunTimeMask));
    ClockEdt->Init(0, TClockInpE::kSec5 | TClockInpE::kOnlyClock);
    DauerEdt = new TClockInpE(SteGrid->viewport());
    // The space after the semicolon is the mask's blank character, shown where no digit is typed
    // yet.
    DauerEdt->setInputMask(u"99:99:99; "_s);
    DauerEdt->Init(0, TClockInpE::kTimeVal);
    for (QWidget* e : {static_cast<QWidget*>(ValCB), static_cast<QWidget*>(TagCB), static_cast<QWidget*>(ClockEdt),
                       static_cast<QWidget*>(DauerEdt)}) {
        e->hide();
        e->installEventFilter(this);
    }
    // selectCell() sets the current cell itself; without moving_ that would call it again from
    // here.
    connect(SteGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (!moving_ && row >= 0 && column >= 0) selectCell(row, column);
    });
    connect(DelBtn, &QPushButton::clicked, this, &TTimeTablePage::DelBtnClick);
    connect(DelAllBtn, &QPushButton::clicked, this, &TTimeTablePage::DelAllBtnClick);
}

bool TTimeTablePage::offered() const { return obj_ && OffersTimeTable(*obj_); }

bool TTimeTablePage::isMacro() const { return obj_ && obj_->ObjTyp == u"Makro"_s; }

int TTimeTablePage::columns() const { return SteGrid->columnCount(); }
int TTimeTablePage::rowCount() const { return SteGrid->rowCount(); }

QString TTimeTablePage::cellText(int row, int column) const {
    const QTableWidgetItem* item = SteGrid->item(row, column);
    return item ? item->text() : QString();
}

void TTimeTablePage::setCellText(int row, int column, const QString& text) {
    if (row < 0 || row >= SteGrid->rowCount() || column < 0 || column >= SteGrid->columnCount()) return;
    QTableWidgetItem* item = SteGrid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        SteGrid->setItem(row, column, item);
    }
    item->setText(text);
}

// Gives four fields for each row, whatever the grid shows. In a grid of three columns the stored
// row a;b;c;d shows a, b and c and keeps d on the cell of c, so the result is a, b, c, d again.
std::vector<QStringList> TTimeTablePage::rows() const {
    std::vector<QStringList> all;
    for (int r = 0; r < SteGrid->rowCount(); ++r) {
        QStringList cells;
        const int shown = SteGrid->columnCount();
        for (int c = 0; c < shown && c < 4; ++c)
            cells << cellText(r, c);
        const QTableWidgetItem* last = shown > 0 ? SteGrid->item(r, shown - 1) : nullptr;
        const QStringList hidden =
            last ? last->data(HiddenFieldsRole).toStringList().value(0).split(u';') : QStringList();
        for (int c = shown; c < 4; ++c)
            cells << hidden.value(c - shown);
        all.push_back(cells);
    }
    return all;
}

void TTimeTablePage::load() {
    // The object must be set here; offered() is the test that copes with none.
    TPSObj& o = *obj_;
    const int cols = TimeTableColumns(o);
    SteGrid->setColumnCount(cols);
    SteGrid->setHorizontalHeaderLabels(TimeTableHeaders().mid(0, cols));
    for (int c = 0; c < cols; ++c) // the designed widths are the least
        SteGrid->setColumnWidth(c, qMax(DesignedWidths[c], SteGrid->fontMetrics().horizontalAdvance(
                                                               c == 1 ? u"Montag-Freitag__"_s : u"00:00:00__"_s)));
    ValCB->clear();
    ValCB->addItems(TimeTableValues(o));
    SteGrid->setColumnHidden(0, isMacro());
    hideEditors();
    const QStringList entries = o.TimeTabList ? o.TimeTabList->texts() : QStringList();
    // Grows only when the entries do not fit: 5 entries in 2 rows give 6 rows, the last one blank.
    // Rows left over from a longer table are not removed; their cells are blanked below.
    if (SteGrid->rowCount() < entries.size()) SteGrid->setRowCount(static_cast<int>(entries.size()) + 1);
    for (int r = 0; r < SteGrid->rowCount(); ++r)
        for (int c = 0; c < cols; ++c)
            setCellText(r, c, r < entries.size() ? GetSepField(c + 1, entries[r]) : QString());
    // A field the grid has no column for goes with its row's last cell, so that it is
    // stored again as it was.
    for (int r = 0; r < entries.size() && cols < 4; ++r)
        if (QTableWidgetItem* last = SteGrid->item(r, cols - 1))
            last->setData(HiddenFieldsRole, QStringList{entries[r].section(u';', cols)});
    row_ = column_ = -1;
    // With moving_ set the new current cell opens no editor, so the page starts with nothing being
    // edited.
    moving_ = true;
    SteGrid->setCurrentCell(0, isMacro() ? 1 : 0);
    moving_ = false;
}

// Only hides and writes nothing: whoever wants to keep the open entry calls leaveEditor() first.
void TTimeTablePage::hideEditors() {
    for (QWidget* e : {static_cast<QWidget*>(ValCB), static_cast<QWidget*>(TagCB), static_cast<QWidget*>(ClockEdt),
                       static_cast<QWidget*>(DauerEdt)})
        e->hide();
}

QWidget* TTimeTablePage::editorOf(int column) const {
    switch (column) {
    case 0: return ValCB;
    case 1: return TagCB;
    case 2: return ClockEdt;
    case 3: return DauerEdt;
    default: return nullptr;
    }
}

QWidget* TTimeTablePage::shownEditor() const {
    for (int c = 0; c < 4; ++c)
        if (editorOf(c)->isVisibleTo(SteGrid)) return editorOf(c);
    return nullptr;
}

void TTimeTablePage::moveTo(int row, int column) {
    row_ = column_ = -1; // the cell left was written already
    if (row >= SteGrid->rowCount()) SteGrid->setRowCount(row + 1);
    selectCell(row, column);
}

// Opens the editor for a cell after the one left has been written. row_ and column_ take the new
// cell only at the end, because leaveEditor() needs them to name the old one.
void TTimeTablePage::selectCell(int row, int column) {
    if (row < 0 || column < 0 || column >= SteGrid->columnCount()) return;
    if (row_ >= 0 && column_ >= 0 && (row != row_ || column != column_) && !leaveEditor()) return;
    DelBtn->setEnabled(SteGrid->isEnabled() && SteGrid->rowCount() >= DesignedDataRows); // a locked page stays locked
    hideEditors();
    // A macro's value column is hidden, so its rows start at the weekday.
    if (column == 0 && isMacro()) column = 1;
    moving_ = true;
    SteGrid->setCurrentCell(row, column);
    moving_ = false;
    const QString text = cellText(row, column);
    QWidget* editor = editorOf(column);
    if (column == 0 || column == 1) {
        auto* box = static_cast<QComboBox*>(editor);
        const int i = box->findText(text, Qt::MatchExactly);
        // A blank or unknown text selects the first choice, and leaveEditor() then writes that
        // choice into the cell.
        box->setCurrentIndex(i < 0 ? 0 : i);
    } else if (column == 2) {
        ClockEdt->setText(SunTimeForEntry(text));
        ClockEdt->setCursorPosition(0); // typing starts at the hours
    } else {
        // A row that switches off takes no duration. The remembered cell is cleared, so no later
        // leaveEditor() writes to it.
        if (cellText(row, 0) == u"aus"_s) {
            model_.prompts().showMessage(MessageKind::Error, TimeTableTexts::offForDuration());
            row_ = column_ = -1;
            return;
        }
        DauerEdt->setText(text);
        DauerEdt->setCursorPosition(0);
    }
    const QRect rect = SteGrid->visualRect(SteGrid->model()->index(row, column));
    // 4 pixels higher than the cell, but at least 24: a 22 pixel cell gets 26, an 18 pixel one 24.
    editor->setGeometry(rect.adjusted(0, 0, 0, 4).united(QRect(rect.topLeft(), QSize(rect.width(), 24))));
    editor->show();
    editor->raise();
    editor->setFocus();
    row_ = row;
    column_ = column;
    editing_ = true;
    // Keeps room below for further entries: with 2 rows, opening row 0 makes 3 and opening row 1
    // then makes 4.
    if (row >= SteGrid->rowCount() - 2) SteGrid->setRowCount(SteGrid->rowCount() + 1);
}

bool TTimeTablePage::leaveEditor() {
    if (row_ < 0 || column_ < 0 || !editing_) return true;
    // Cleared first, so a second call does nothing until selectCell() opens an editor again.
    editing_ = false;
    const int row = row_, column = column_;
    switch (column) {
    case 0:
        // Without choices there is nothing to take: the cell keeps the value it has.
        if (ValCB->count() > 0) setCellText(row, 0, ValCB->currentText());
        // Off has no duration, so the old one goes. In a grid without that column setCellText()
        // ignores the call.
        if (ValCB->count() > 0 && ValCB->currentText() == u"aus"_s) setCellText(row, 3, QString());
        break;
    case 1: setCellText(row, 1, TagCB->currentText()); break;
    case 2: {
        QString cell;
        const bool ok = ClockCell(*ClockEdt, true, cell);
        ClockEdt->clear();
        ClockEdt->hide();
        if (!ok) {
            model_.prompts().showMessage(MessageKind::Error, TimeTableTexts::invalidTime());
            return true; // the cell keeps its text
        }
        setCellText(row, 2, cell);
        break;
    }
    case 3: {
        QString cell;
        if (!ClockCell(*DauerEdt, false, cell)) {
            model_.prompts().showMessage(MessageKind::Error, TimeTableTexts::invalidTime());
            DauerEdt->hide();
            return true;
        }
        setCellText(row, 3, cell);
        break;
    }
    default: break;
    }
    editorOf(column)->hide();
    return true;
}

// Drops the open entry unwritten, moves the texts of the rows below up by one and blanks the last
// row: A, B, C, blank without B becomes A, C, blank, blank.
void TTimeTablePage::DelBtnClick() {
    if (row_ < 0) return;
    hideEditors();
    const int last = SteGrid->rowCount() - 1;
    for (int r = row_; r < last; ++r)
        for (int c = 0; c < SteGrid->columnCount(); ++c)
            setCellText(r, c, cellText(r + 1, c));
    for (int c = 0; c < SteGrid->columnCount(); ++c)
        setCellText(last, c, QString());
    if (SteGrid->rowCount() > MaxDataRows) SteGrid->setRowCount(SteGrid->rowCount() - 1);
    row_ = column_ = -1;
}

void TTimeTablePage::DelAllBtnClick() {
    if (model_.prompts().showMessage(MessageKind::Warning, TimeTableTexts::deleteAllWarning(),
                                     MessageButtons::OkCancelDefaultCancel) != MessageAnswer::Ok)
        return;
    hideEditors();
    row_ = column_ = -1;
    SteGrid->setRowCount(MaxDataRows);
    for (int r = 0; r < MaxDataRows; ++r)
        for (int c = 0; c < SteGrid->columnCount(); ++c)
            setCellText(r, c, QString());
}

void TTimeTablePage::apply() {
    // Must come before the remembered cell is cleared, since leaveEditor() needs it to know where
    // to write.
    leaveEditor();
    hideEditors();
    row_ = column_ = -1;
    // Rows as they were are not stored again (nor the table's system variable added).
    const QStringList stored = obj_->TimeTabList ? obj_->TimeTabList->texts() : QStringList();
    if (CollectTimeTable(rows()) == stored) return;
    StoreTimeTable(*obj_, rows());
}

void TTimeTablePage::setLocked(bool locked) {
    SteGrid->setEnabled(!locked);
    DelBtn->setEnabled(!locked && SteGrid->rowCount() >= DesignedDataRows);
    DelAllBtn->setEnabled(!locked);
}

// Tab walks value, weekday, time, duration and then on to the next row; Return does the same from
// the time column on but only closes the editor in the first two. Taking the key here keeps it
// from moving the focus or pressing the dialog's default button. Shift+Tab arrives as Key_Backtab
// and passes through.
bool TTimeTablePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && column_ >= 0 && watched == editorOf(column_)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const int row = row_, column = column_;
            const bool tab = key->key() == Qt::Key_Tab;
            leaveEditor();
            int nextRow = row, nextColumn = column + 1;
            // After the time in a grid without durations, and after a duration: the next row.
            if ((column == 2 && SteGrid->columnCount() < 4) || column == 3) nextRow = row + 1, nextColumn = 0;
            if (tab || column >= 2) moveTo(nextRow, nextColumn);
            else row_ = column_ = -1;
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quintor
