/*
 * Offers the objects missing from the edited view and hands the chosen one on by its index in
 * ObjList. RefreshView builds the list from the model and stores that index in each item's user
 * data, because sorting separates row numbers from ObjList positions. A drag carries the index as
 * text in PickerList's mime data, while the button and a double click emit it through placeObject.
 * setView has to come before the refresh, since the view name decides what is left out.
 */
#include "config/viewedit/SelectObjF.h"

#include "config/viewedit/ViewObjectRules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quintor {

QStringList PickerList::mimeTypes() const { return {QString::fromLatin1(kPickerMimeType)}; }

QMimeData* PickerList::mimeData(const QList<QListWidgetItem*>& items) const {
    // Without mime data the item view starts no drag.
    if (items.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kPickerMimeType), QByteArray::number(items.first()->data(Qt::UserRole).toInt()));
    return data;
}

SelectObjF::SelectObjF(ProjectModel& m, QWidget* parent) : QDialog(parent), m_(m) {
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Objekte"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);
    list_ = new PickerList(this);
    list_->setSortingEnabled(true);
    list_->setDragEnabled(true);
    list_->setDragDropMode(QAbstractItemView::DragOnly);
    list_->setMinimumSize(235, 237);
    auto* close = new QPushButton(QStringLiteral("&OK"), this);
    selectBt_ = new QPushButton(QStringLiteral("Ü&bertragen"), this);
    selectBt_->setDefault(true);
    panel1_ = new QLabel(this);
    panel1_->setFrameShape(QFrame::Panel);
    panel1_->setFrameShadow(QFrame::Sunken);
    panel1_->setFixedHeight(22);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(selectBt_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    layout->addWidget(panel1_);
    resize(235, 305);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(selectBt_, &QPushButton::clicked, this, &SelectObjF::transfer);
    connect(list_, &QListWidget::itemClicked, this, [this] { selectBt_->setEnabled(true); });
    connect(list_, &QListWidget::itemDoubleClicked, this, &SelectObjF::transfer);
}

QString SelectObjF::statusText() const { return panel1_->text(); }

void SelectObjF::RefreshView() {
    // The list keeps its place: the same rows in sight, and the entry that was
    // selected, or the one after it when it went onto the view ("Übertragen").
    const int selected = list_->currentRow();
    // Everything about the old position is read before clear(), which deletes the items and their
    // texts.
    const int scrolled = list_->verticalScrollBar()->value();
    const QString current = list_->currentItem() ? list_->currentItem()->text() : QString();
    const QString next =
        selected >= 0 && list_->item(selected + 1) ? list_->item(selected + 1)->text() : QString();
    list_->clear();
    for (int i = 0; i < m_.ObjList.count(); ++i) {
        TPSObj* o = m_.ObjList.object(i);
        if (!o) continue;
        // Refreshing also writes to the model: each object gets its present list position,
        // including those filtered out below.
        o->ObjIdx = i;
        if (PlanIndexOf(*o, ANam) >= 0 || !o->Used || o->ObjArt == u'M') continue;
        auto* item = new QListWidgetItem(o->ObjNam);
        item->setData(Qt::UserRole, i);
        list_->addItem(item);
    }
    // Finds the row by name because sorting may put an entry anywhere; -1 stands for an empty or
    // vanished name.
    const auto rowOf = [this](const QString& name) {
        if (name.isEmpty()) return -1;
        const QList<QListWidgetItem*> found = list_->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? -1 : list_->row(found.first());
    };
    // With A, B, C listed and B just placed, B is no longer found, so its old successor C is
    // selected at row 1.
    int row = rowOf(current);
    if (row < 0) row = rowOf(next);
    // When both names are gone the old row number is used, capped at the end: row 4 with three
    // entries left becomes row 2.
    if (row < 0 && selected >= 0 && list_->count() > 0) row = std::min(selected, list_->count() - 1);
    // The scroll position comes first, as selecting a row may scroll further to bring it into
    // sight.
    list_->verticalScrollBar()->setValue(scrolled);
    if (row >= 0) list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    selectBt_->setEnabled(list_->currentRow() >= 0);
}

void SelectObjF::transfer() {
    QListWidgetItem* item = list_->currentItem();
    if (!item) {
        panel1_->setText(QStringLiteral("Kein Eintrag ausgewählt"));
        QApplication::beep();
        return;
    }
    panel1_->clear();
    // The index is read before the signal goes out, so a receiver may call RefreshView, which
    // deletes this item.
    emit placeObject(item->data(Qt::UserRole).toInt());
}

void SelectObjF::showEvent(QShowEvent* event) {
    RefreshView();
    QDialog::showEvent(event);
}

void SelectObjF::closeEvent(QCloseEvent* event) {
    list_->clear();
    QDialog::closeEvent(event);
}

} // namespace quintor
