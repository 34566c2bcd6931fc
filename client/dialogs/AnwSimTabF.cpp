/*
 * Shows the presence simulation's rows in a grid, lets the user change or delete them and turns
 * them back into the engine's text on OK. A cell is edited by a shared combo box or clock field
 * that openCell fills and places over it, and commitEditor writes the result back as cell text.
 * The cells hold text, so the engine index of each row's object is kept in anwObjList_, which has
 * to stay in step with the grid when rows are deleted. OK checks the times first and replaces the
 * stored text last.
 */
#include "client/dialogs/AnwSimTabF.h"

#include "client/dialogs/DialogMessages.h"
#include "client/model/ClientTextHelpers.h"
#include "common/DeviceCodes.h"
#include "controls/ClockInpE.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

namespace lumara {

TAnwSimTabF::TAnwSimTabF(QWidget* parent, const PSObjList& objects, const QString& allData)
    : TTimeTableGridDialog(parent, QStringLiteral("Anwesenheitssimulation"),
                           {QStringLiteral("Wochentag"), QStringLiteral("zwischen"), QStringLiteral("und"),
                            QStringLiteral("Gerät"), QStringLiteral("Aktion"), QStringLiteral("für"),
                            QStringLiteral("bis")},
                           {120, 125, 125, 160, 80, 80, 80}),
      objects_(objects), allData_(allData) {
    setObjectName(QStringLiteral("AnwSimTabF"));
    setUpChangeOnly(
        QStringLiteral("In dieser Tabelle können die Zeiten für die Anwesenheitssimulation geändert "
                       "werden. Es können auch einzelne Zeilen gelöscht werden. Das Zufügen neuer Einträge "
                       "muss über das Konfigurationsprogramm vorgenommen werden."));
    ValCB = addCombo(QStringLiteral("ValCB"));
    // The two columns of the time window take times of day, the two duration columns take time
    // spans, hence the different flags.
    const unsigned char clock = TClockInpE::kSec5 | TClockInpE::kOnlyClock;
    ClockVonEdt = addClock(QStringLiteral("ClockVonEdt"), QStringLiteral("00:00:00; "), clock);
    ClockBisEdt = addClock(QStringLiteral("ClockBisEdt"), QStringLiteral("00:00:00; "), clock);
    DauerVonEdt = addClock(QStringLiteral("DauerVonEdt"), QStringLiteral("00:00:00; "), TClockInpE::kTimeVal);
    DauerBisEdt = addClock(QStringLiteral("DauerBisEdt"), QStringLiteral("00:00:00; "), TClockInpE::kTimeVal);
    connect(OKBt, &QPushButton::clicked, this, &TAnwSimTabF::OKBtnClick);

    const auto rows = PresenceRows(allData_, objects_);
    showRows(rows);
    // Filled in the order of showRows, so that a grid row and its entry here have the same number.
    for (const TimeTableRow& row : rows)
        anwObjList_.push_back(row.ObjIndex);
}

// Null means that the column has no clock field; openCell relies on this to leave such a cell
// without an editor.
TClockInpE* TAnwSimTabF::clockEdit(int column) const {
    switch (column) {
    case 1: return ClockVonEdt;
    case 2: return ClockBisEdt;
    case 5: return DauerVonEdt;
    case 6: return DauerBisEdt;
    default: return nullptr;
    }
}

// Prepares the editor for a cell, or returns null if the cell cannot be edited, as in the device
// column 3. If the row's object is not found, the duration check is skipped and the action column
// gets no choices and so no editor.
QWidget* TAnwSimTabF::openCell(int row, int column) {
    const int at = row < static_cast<int>(anwObjList_.size())
                       ? FindObjByIdx(objects_, anwObjList_[static_cast<std::size_t>(row)])
                       : -1;
    const TPSObj* obj = at < 0 ? nullptr : objects_[static_cast<std::size_t>(at)].get();
    // Device codes above LastTimedSwitch cannot be switched for a duration. The refusal comes
    // before aktCol_ and aktRow_ are set, so they keep their former cell.
    if ((column == 5 || column == 6) && obj && obj->DevCode > DevCode::LastTimedSwitch) {
        DialogError(this, QStringLiteral("Dieses Gerät kann nicht für eine Zeitdauer geschaltet werden"));
        return nullptr;
    }
    aktCol_ = column;
    aktRow_ = row;
    QWidget* editor = nullptr;
    if (column == 0) {
        const int item = TagCB->findText(cellText(row, 0));
        // A cell text that is not among the choices opens on the first one.
        TagCB->setCurrentIndex(item >= 0 ? item : 0);
        editor = TagCB;
    } else if (column == 4) {
        ValCB->clear();
        if (obj) ValCB->addItems(PresenceValueChoices(*obj));
        if (ValCB->count() > 0) {
            const int item = ValCB->findText(cellText(row, 4));
            ValCB->setCurrentIndex(item >= 0 ? item : 0);
            editor = ValCB;
        }
    } else if (TClockInpE* edit = clockEdit(column)) {
        edit->setText(cellText(row, column));
        editor = edit;
    }
    if (editor) placeEditor(editor, row, column);
    return editor;
}

void TAnwSimTabF::commitEditor(QWidget* editor, int row, int column) {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        setCellText(row, column, combo->currentText());
        return;
    }
    QString cell;
    // The cast relies on openCell handing out nothing but combo boxes and clock fields. If
    // clockCell refuses the input, the cell keeps its old text.
    if (clockCell(static_cast<TClockInpE*>(editor), cell)) setCellText(row, column, cell);
}

// Moves the later entries up with their rows: with 7, 9, 12 and row 1 deleted, 12 belongs to row
// 1. Without this the rows below would be written with the wrong objects.
void TAnwSimTabF::rowDeleted(int row) {
    if (row < static_cast<int>(anwObjList_.size())) anwObjList_.erase(anwObjList_.begin() + row);
}

void TAnwSimTabF::OKBtnClick() {
    leaveEditor();
    std::vector<TimeTableRow> rows = gridRows();
    // A start at or after its end never switches: refused, the dialog stays.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const QString from = rows[r].Cells.value(1).trimmed(), to = rows[r].Cells.value(2).trimmed();
        if (from.isEmpty() || to.isEmpty()) continue;
        const int start = TimeTextToSeconds(from), end = TimeTextToSeconds(to);
        // Times are compared as seconds of the day, so a window cannot run past midnight: 79200 to
        // 21600 is refused, and so are two equal times. Values from 86400 up are no fixed time of
        // day and are not compared.
        if (start >= 86400 || end >= 86400 || start < end) continue; // the sun's times change daily
        DialogError(this, QStringLiteral("Zeile %1: Der Beginn „%2“ liegt nicht vor dem Ende „%3“. "
                                         "Bitte eine frühere Zeit unter „zwischen“ oder eine spätere unter "
                                         "„und“ eintragen.")
                              .arg(r + 1)
                              .arg(from, to));
        selectCell(static_cast<int>(r), 1);
        return;
    }
    rows = rowsToWrite();
    for (std::size_t r = 0; r < rows.size(); ++r)
        rows[r].ObjIndex = r < anwObjList_.size() ? anwObjList_[r] : -1;
    // The text is replaced only once the rows have passed, so a refused OK or a cancel leaves
    // allData() as it was given.
    allData_ = PresenceText(rows, objects_);
    accept();
}

} // namespace lumara
