/*
 * Converts the editors' rows, counted from 1, to QTableWidget's rows, counted from 0, so row 1
 * reads item row 0.
 */
#include "config/devedit/GridCells.h"

#include <QTableWidget>

namespace quintor {

QString GridCellText(const QTableWidget& grid, int row, int column) {
    const QTableWidgetItem* item = row >= 1 ? grid.item(row - 1, column) : nullptr;
    return item ? item->text() : QString();
}

void SetGridCellText(QTableWidget& grid, int row, int column, const QString& text) {
    if (row < 1 || row > grid.rowCount()) return;
    QTableWidgetItem* item = grid.item(row - 1, column);
    // A cell has no item until one is set; the table then owns it.
    if (!item) {
        item = new QTableWidgetItem;
        grid.setItem(row - 1, column, item);
    }
    item->setText(text);
}

} // namespace quintor
