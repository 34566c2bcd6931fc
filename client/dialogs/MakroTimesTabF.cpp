/*
 * Turns the text of macro execution times into grid rows and, on OK, the rows back into text.
 * openCell fills the editor for a cell and places it over the grid; commitEditor writes the
 * editor's content back into the cell. allData_ keeps the text it was given until OK replaces it.
 */
#include "client/dialogs/MakroTimesTabF.h"

#include "client/dialogs/DialogMessages.h"
#include "client/model/ClientTextHelpers.h"
#include "controls/ClockInpE.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

namespace lumara {

TMakroTimesTabF::TMakroTimesTabF(QWidget* parent, const PSObjList& objects, const QString& allData)
    : TTimeTableGridDialog(parent, QStringLiteral("Ausführungszeiten von Makros"),
                           {QStringLiteral("Makro"), QStringLiteral("Wochentag"), QStringLiteral("Uhrzeit")},
                           {155, 130, 100}),
      allData_(allData) {
    setObjectName(QStringLiteral("MakroTimesTabF"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setUpChangeOnly(QStringLiteral("Zeiten zur Makroausführung ändern. Neue Zeilen müssen über das "
                                   "Konfigurationsprogramm erstellt werden."));
    ClockEdt = addClock(QStringLiteral("ClockEdt"), QStringLiteral(">nn:00:00; "),
                        TClockInpE::kSec5 | TClockInpE::kOnlyClock);
    ClockEdt->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ClockEdt, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu lives on the stack; exec returns only once it has closed, so it outlasts its
        // actions.
        QMenu popupTime(this);
        popupTime.addAction(QStringLiteral("Sonnen&aufgang"), this, [this] { putSunTime(true); });
        popupTime.addAction(QStringLiteral("Sonnen&untergang"), this, [this] { putSunTime(false); });
        popupTime.exec(ClockEdt->mapToGlobal(at));
    });
    connect(OKBt, &QPushButton::clicked, this, &TMakroTimesTabF::OKBtnClick);

    showRows(MacroTimeRows(allData_, objects));
}

void TMakroTimesTabF::putSunTime(bool sunrise) {
    // The short text takes the place of a clock time in the editor and reaches the cell through
    // commitEditor like a typed one.
    ClockEdt->setText(sunrise ? QStringLiteral("SA") : QStringLiteral("SU"));
}

QWidget* TMakroTimesTabF::openCell(int row, int column) {
    aktCol_ = column;
    aktRow_ = row;
    if (column == 1) {
        // A weekday text not in the list selects the first item.
        const int item = TagCB->findText(cellText(row, 1));
        TagCB->setCurrentIndex(item >= 0 ? item : 0);
        placeEditor(TagCB, row, column);
        return TagCB;
    }
    if (column == 2) {
        ClockEdt->setText(TimeCellEditText(cellText(row, 2)));
        placeEditor(ClockEdt, row, column);
        return ClockEdt;
    }
    return nullptr; // the macro cannot be changed
}

void TMakroTimesTabF::commitEditor(QWidget* editor, int row, int column) {
    if (editor == TagCB) {
        setCellText(row, column, TagCB->currentText());
        return;
    }
    QString cell;
    // The cell is written only when clockCell returns true; otherwise it keeps its old text.
    if (clockCell(ClockEdt, cell)) setCellText(row, column, cell);
}

void TMakroTimesTabF::OKBtnClick() {
    // The editor is left before the rows are collected, as the text is made from them and not from
    // an open editor.
    leaveEditor();
    allData_ = MacroTimesText(rowsToWrite());
    accept();
}

} // namespace lumara
