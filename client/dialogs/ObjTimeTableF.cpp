/*
 * Edits the switching times of one object as a grid, read from the engine's text at construction
 * and turned back into text on OK. Opening a cell fills the matching editor from it, and
 * commitEditor writes the choice back. The number of columns, three or four, is fixed at
 * construction and later tells the methods whether there is a duration.
 */
#include "client/dialogs/ObjTimeTableF.h"

#include "client/dialogs/DialogMessages.h"
#include "client/model/ClientTextHelpers.h"
#include "controls/ClockInpE.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumara {

namespace {

// Compared with the text of the value column to recognise a switch-off entry, which takes no
// duration.
const QString kOff = QStringLiteral("aus");

QStringList Headers(bool withDuration) {
    QStringList headers{QStringLiteral("Wert"), QStringLiteral("Wochentag"), QStringLiteral("Uhrzeit")};
    if (withDuration) headers << QStringLiteral("Dauer");
    return headers;
}

// An unknown text selects the first item; an empty list gets -1, so nothing is selected.
void ChooseItem(QComboBox* combo, const QString& text) {
    const int at = combo->findText(text);
    combo->setCurrentIndex(at >= 0 ? at : (combo->count() > 0 ? 0 : -1));
}

} // namespace

TObjTimeTableF::TObjTimeTableF(QWidget* parent, const TPSObj& aktObj, const QString& allData, bool withDuration)
    : TTimeTableGridDialog(parent, QStringLiteral("Schaltzeiten für Objekt"), Headers(withDuration),
                           withDuration ? std::vector<int>{80, 130, 110, 90} : std::vector<int>{80, 130, 110}),
      aktObj_(aktObj), allData_(allData) {
    setObjectName(QStringLiteral("ObjTimeTableF"));
    DelBtn->setText(QStringLiteral("Eintrag &löschen"));
    DelAllBtn = new QPushButton(QStringLiteral("&Alle löschen"), this);
    DelAllBtn->setObjectName(QStringLiteral("DelAllBtn"));
    DelAllBtn->setAutoDefault(false);
    // Relies on the second item of the base dialog's main layout being the button row; a change of
    // that order must be followed here.
    static_cast<QHBoxLayout*>(mainLayout->itemAt(1)->layout())->insertWidget(0, DelAllBtn);
    ValCB = addCombo(QStringLiteral("ValCB"));
    TagCB = addCombo(QStringLiteral("TagCB"));
    TagCB->addItems({QStringLiteral("Täglich"), QStringLiteral("Montag"), QStringLiteral("Dienstag"),
                     QStringLiteral("Mittwoch"), QStringLiteral("Donnerstag"), QStringLiteral("Freitag"),
                     QStringLiteral("Samstag"), QStringLiteral("Sonntag"), QStringLiteral("Montag-Freitag"),
                     QStringLiteral("Samstag/Sonntag")});
    ClockEdt = addClock(QStringLiteral("ClockEdt"), QStringLiteral(">nn:00:00; "),
                        TClockInpE::kSec5 | TClockInpE::kOnlyClock);
    DauerEdt = addClock(QStringLiteral("DauerEdt"), QStringLiteral(">nn:00:00; "), TClockInpE::kTimeVal);
    connect(DelBtn, &QPushButton::clicked, this, &TObjTimeTableF::DelBtnClick);
    connect(DelAllBtn, &QPushButton::clicked, this, &TObjTimeTableF::DelAllBtnClick);
    connect(OKBt, &QPushButton::clicked, this, &TObjTimeTableF::OKBtClick);

    // FormShow: the entries, then one empty row for a new one.
    const auto rows = ObjTimeTableRows(allData_, aktObj_.ValCode);
    // One row more than there are entries: three entries give four rows, none gives one.
    setRows(rows, static_cast<int>(rows.size()) + 1);
    keepOpeningRows();
    ValCB->addItems(ObjTimeTableValueChoices(aktObj_));
}

QWidget* TObjTimeTableF::openCell(int row, int column) {
    QWidget* editor = nullptr;
    switch (column) {
    case 0:
        ChooseItem(ValCB, cellText(row, 0));
        editor = ValCB;
        break;
    case 1:
        ChooseItem(TagCB, cellText(row, 1));
        editor = TagCB;
        break;
    case 2:
        ClockEdt->setText(TimeCellEditText(cellText(row, 2)));
        editor = ClockEdt;
        break;
    default:
        // Leaving here, before aktRow_ and aktCol_ are set, keeps the previously opened cell as
        // the current one.
        if (cellText(row, 0) == kOff) {
            DialogError(this, QStringLiteral("Ausschalten für eine bestimmte Dauer wird nicht unterstützt"));
            return nullptr;
        }
        DauerEdt->setText(cellText(row, 3));
        editor = DauerEdt;
        break;
    }
    aktCol_ = column;
    aktRow_ = row;
    // The grid grows when the last row is opened, not when it is filled: with four rows, opening
    // row 3 makes a fifth.
    if (row >= rowCount() - 1) setRowCount(rowCount() + 1); // always a row for a new entry
    placeEditor(editor, row, column);
    return editor;
}

void TObjTimeTableF::commitEditor(QWidget* editor, int row, int column) {
    if (editor == ValCB) {
        setCellText(row, column, ValCB->currentText());
        // Switching off clears the duration of the same row, in line with openCell, which refuses
        // to open it. Three-column grids have no such cell.
        if (ValCB->currentText() == kOff && columnCount() > 3) setCellText(row, 3, QString());
    } else if (editor == TagCB) {
        setCellText(row, column, TagCB->currentText());
    } else if (editor == ClockEdt || editor == DauerEdt) {
        QString cell;
        if (clockCell(static_cast<TClockInpE*>(editor), cell)) setCellText(row, column, cell);
    }
}

// With three columns the time is the last field, so Return goes on to the first cell of the next
// row. openCell has made sure that row exists.
void TObjTimeTableF::editorReturn(QWidget* editor, int row, int) {
    if (editor == ClockEdt && columnCount() == 3) selectCell(row + 1, 0);
}

// rowCount() leaves out the header, hence the + 1 below: 13 rows give 14 and pass false to
// removeRow, 14 rows give 15 and pass true.
void TObjTimeTableF::DelBtnClick() {
    leaveEditor();
    if (aktRow_ < 0 || aktRow_ >= rowCount()) {
        DialogInfo(this, QStringLiteral("Kein Eintrag ausgewählt"));
        return;
    }
    // a grid of 14 rows (header included) or fewer keeps its rows
    removeRow(aktRow_, rowCount() + 1 > 14);
}

void TObjTimeTableF::DelAllBtnClick() {
    leaveEditor();
    if (!DialogConfirm(this, QStringLiteral("Wenn Sie jetzt auf OK klicken werden alle Einträge gelöscht.\n"
                                            "ist das richtig?")))
        return;
    // Going through zero discards every row with its contents; the second call adds one empty row
    // for a new entry.
    setRowCount(0);
    setRowCount(1);
    // No row is current any more, so DelBtnClick reports that no entry is selected.
    aktRow_ = -1;
}

void TObjTimeTableF::OKBtClick() {
    leaveEditor();
    allData_ = ObjTimeTableText(aktObj_, gridRows(), columnCount() > 3);
    accept();
}

} // namespace lumara
