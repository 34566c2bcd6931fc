// A list whose entries the user reorders by dragging them within the list.
#pragma once

#include <QListWidget>

class TExtListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TExtListBox(QWidget* parent = nullptr);

signals:
    // An entry was dragged from row `from` to row `to`.
    void entryMoved(int from, int to);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend struct ExtListBoxTestAccess;
    // Moves the selected entry to the row under y (viewport coordinates): it lands
    // above the row it is dropped on, at the end when dropped below the last row.
    void DragDrop(int y);
};
