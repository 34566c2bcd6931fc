// The cells of the editors' tables, whose rows count from 1 below the header row.
#pragma once

#include <QString>

class QTableWidget;

namespace quintor {

// The text of a cell; empty for a row outside the table or a cell never written.
QString GridCellText(const QTableWidget& grid, int row, int column);
// Writes a cell; a row outside the table is left alone.
void SetGridCellText(QTableWidget& grid, int row, int column, const QString& text);

} // namespace quintor
