#include "config/dialogs/TimeGridDialog.h"

#include "common/qt/TextFields.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quintor {

TimeGridDialog::TimeGridDialog(const QString& caption, const QString& explanation, const QStringList& headers,
                               int designedRows, QWidget* parent)
    : QDialog(parent) {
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
    delBtn_->setEnabled(false);
    okBtn_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    editors_.resize(static_cast<size_t>(headers.size()), nullptr);
    connect(delBtn_, &QPushButton::clicked, this, &TimeGridDialog::pressDeleteRow);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (!moving_ && row >= 0 && column >= 0) selectCell(row, column);
    });
}

QLabel* TimeGridDialog::addNote(const QString& text) {
    auto* note = new QLabel(text, this);
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertWidget(box->indexOf(grid_) + 1, note);
    return note;
}

void TimeGridDialog::fillRows(const QStringList& entries) {
    if (grid_->rowCount() < entries.size() + 1) grid_->setRowCount(static_cast<int>(entries.size()) + 2);
    for (int r = 0; r < entries.size(); ++r)
        for (int c = 0; c < grid_->columnCount(); ++c)
            setCellText(r, c, GetSepField(c + 1, entries[r]));
}

void TimeGridDialog::setEditor(int column, QWidget* editor) {
    editor->setParent(grid_->viewport());
    editor->hide();
    editor->installEventFilter(this);
    editors_[static_cast<size_t>(column)] = editor;
}

void TimeGridDialog::setCellText(int row, int column, const QString& text) {
    QTableWidgetItem* item = grid_->item(row, column);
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
    if (row_ >= 0 && column_ >= 0 && (row != row_ || column != column_)) leaveEditor();
    delBtn_->setEnabled(grid_->rowCount() >= 3);
    for (QWidget* e : editors_)
        if (e) e->hide();
    row_ = row;
    column_ = column;
    moving_ = true;
    grid_->setCurrentCell(row, column);
    moving_ = false;
    if (row >= grid_->rowCount() - 2) grid_->setRowCount(grid_->rowCount() + 1);
    placeEditor(row, column);
}

bool TimeGridDialog::leaveEditor() {
    if (row_ < 0 || column_ < 0 || !editors_[static_cast<size_t>(column_)]) return true;
    return storeEditor(row_, column_);
}

void TimeGridDialog::pressDeleteRow() {
    if (row_ < 0 || row_ >= grid_->rowCount()) return;
    for (QWidget* e : editors_)
        if (e) e->hide();
    const int last = grid_->rowCount() - 1;
    for (int r = row_; r < last; ++r)
        for (int c = 0; c < grid_->columnCount(); ++c)
            setCellText(r, c, cellText(r + 1, c));
    for (int c = 0; c < grid_->columnCount(); ++c)
        setCellText(last, c, QString());
    const int keep = row_;
    row_ = column_ = -1;
    selectCell(keep, 0);
}

bool TimeGridDialog::eventFilter(QObject* watched, QEvent* event) {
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
