/*
 * Fills a time grid with a clock editor and a macro list and turns its rows back into the model's
 * MakroTimeList. The base dialog holds the table and the day handling of column 0; the overrides
 * here move text between a cell and the editor of its column. loadEditor brings the cell's text
 * into the editor, storeEditor writes it back, and takeTable hands the collected rows to the
 * model.
 */
#include "config/dialogs/MakroTimesF.h"

#include "config/model/ProjectFileFormat.h"
#include "config/model/ProjectModel.h"
#include "config/model/TimeTableRows.h"
#include "controls/ClockInpE.h"
#include "controls/ModalRun.h"

#include <QComboBox>
#include <QPushButton>

namespace quintor {

TMakroTimesF::TMakroTimesF(ProjectModel& model, UserPrompts& prompts, QWidget* parent)
    : TimeGridDialog(model, prompts, model.MakroTimeList, QStringLiteral("Ausführungszeiten von Makros"),
                     QStringLiteral("In diesem Fenster können Sie festlegen zu welchen festen Zeiten Makros "
                                    "ausgeführt werden sollen. Alle vorhandenen Makros können mit dieser "
                                    "Zeitfunktion ausgeführt werden."),
                     {QStringLiteral("Wochentag"), QStringLiteral("Uhrzeit"), QStringLiteral("Makro")}, 12,
                     parent) {
    clockEdt_ = new TClockInpE;
    PrepareClockEntry(*clockEdt_, false);
    makroCB_ = new QComboBox;
    makroCB_->addItems(MacroTimeMacros(model_));
    setEditor(1, clockEdt_);
    setEditor(2, makroCB_);
    resize(560, 420);
}

bool TMakroTimesF::loadEditor(int, int column, const QString& text) {
    if (column == 0)
        loadDay(text);
    else if (column == 1)
        clockEdt_->setText(SunTimeForEntry(text));
    else
        ChooseText(*makroCB_, text);
    return true;
}

bool TMakroTimesF::storeEditor(int row, int column) {
    if (column == 0) {
        storeDay(row);
    } else if (column == 1) {
        QString cell;
        // readClock reports whether the entry is usable and puts the text for the table into cell.
        // The editor is emptied in either case, so it must be read first; on false the table cell
        // keeps its old text.
        const bool valid = readClock(*clockEdt_, cell);
        clockEdt_->clear();
        if (!valid) return false;
        setCellText(row, column, cell);
    } else {
        setCellText(row, column, makroCB_->currentText());
    }
    return true;
}

void TMakroTimesF::takeTable() {
    // Set on each takeover, without comparing the old rows with the new ones.
    model_.ProjectChanged = true;
    acceptRows(model_.MakroTimeList, CollectMacroTimes(rows()));
}

bool TMakroTimesF::execute(ProjectModel& model, UserPrompts& prompts, QWidget* parent) {
    TMakroTimesF dialog(model, prompts, parent);
    return ExecModal(dialog) == QDialog::Accepted;
}

} // namespace quintor
