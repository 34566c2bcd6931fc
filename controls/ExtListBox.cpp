/*
 * Lets the user reorder a list by dragging its own entries; drags from elsewhere are refused. The
 * drop handler passes the height of the drop to DragDrop(), which moves the current row and
 * reports it with entryMoved().
 */
#include "controls/ExtListBox.h"

#include <QDropEvent>

TExtListBox::TExtListBox(QWidget* parent) : QListWidget(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void TExtListBox::DragDrop(int y) {
    const int selected = currentRow();
    if (selected < 0 || count() == 0) return;
    // The real row height: a font-height guess drifts from the rows as drawn.
    const int rowHeight = qMax(1, sizeHintForRow(0));
    const QModelIndex top = indexAt(QPoint(1, 1));
    int target = (top.isValid() ? top.row() : 0) + y / rowHeight;
    // Taking the entry out moves later rows up by one: row 1 dropped on row 3 is inserted at 2.
    if (selected < target) --target;
    if (target >= count()) target = count() - 1;
    if (target < 0 || target == selected) return;
    QListWidgetItem* item = takeItem(selected);
    insertItem(target, item);
    setCurrentRow(target);
    emit entryMoved(selected, target);
}

void TExtListBox::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TExtListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TExtListBox::dropEvent(QDropEvent* event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    DragDrop(event->position().toPoint().y());
    // The row has already been moved, so the view must not see a move action and remove the
    // dragged row itself.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}
