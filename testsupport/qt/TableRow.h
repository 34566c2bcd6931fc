// A table's cursor moved to a row as a click on its first cell moves it: the
// table reports the move even where its cursor stood on that row already.
#pragma once

#include "testsupport/qt/WindowChild.h"

#include <QTableWidget>

// Row counts from 1; the table is found by its object name.
inline void PickTableRow(const QObject& window, const char* table, int row) {
    QTableWidget* const grid = child<QTableWidget>(window, table);
    if (!grid) return;
    grid->setCurrentCell(-1, -1);
    grid->setCurrentCell(row - 1, 0);
}
