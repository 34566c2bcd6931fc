// The grid both time tables share (fixed macro times, presence simulation): one
// editor per column is laid over the selected cell and writes the cell when it
// is left; Tab moves on to the next cell; a spare empty row always follows the
// data; "Zeile &löschen" moves the rows below up. The table is taken over only
// on OK. Column 0 is the day of the row.
#pragma once

#include "config/model/StringList.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TClockInpE;

namespace quintor {

class ProjectModel;
class UserPrompts;

class TimeGridDialog : public QDialog {
    Q_OBJECT
public:
    // Selects a cell: the cell being edited is written first, then the column's
    // editor is laid over the new cell and shown.
    void selectCell(int row, int column);
    // Writes the editor being shown into its cell (what leaving the editor does);
    // false when the entry was refused (the cell keeps its text).
    bool leaveEditor();
    void pressDeleteRow();
    // OK: the editor being shown is written (nothing more when it refuses its
    // entry), then the table is taken over (takeTable).
    void pressOk();

    int rowCount() const;
    QString cellText(int row, int column) const;
    // All rows as cell texts.
    std::vector<QStringList> rows() const;

    QTableWidget* steGrid() const { return grid_; }
    QPushButton* delBtn() const { return delBtn_; }
    QComboBox* tagCB() const { return tagCB_; }
    // The editor of a column.
    QWidget* editor(int column) const { return editors_.at(static_cast<size_t>(column)); }
    int currentRow() const { return row_; }
    int currentColumn() const { return column_; }

protected:
    // The grid shows the stored list's rows (';'-separated cells); the day editor
    // tagCB_ offers the model's day list.
    TimeGridDialog(ProjectModel& model, UserPrompts& prompts, const TextList& stored, const QString& caption,
                   const QString& explanation, const QStringList& headers, int designedRows, QWidget* parent);
    // A word-wrapped note below the grid.
    QLabel* addNote(const QString& text);
    // Each column's editor; set by the subclass before the first selection.
    void setEditor(int column, QWidget* editor);
    void setCellText(int row, int column, const QString& text);
    // The day editor from the cell's text (the first day when unknown), and back.
    void loadDay(const QString& text);
    void storeDay(int row);
    // The time entry as a cell; false after the error "Ungültige Uhrzeit".
    bool readClock(const TClockInpE& entry, QString& cell);
    // OK after the editor was left: the model takes the rows and acceptRows closes
    // the dialog, or it stays open.
    virtual void takeTable() = 0;
    // The list holds the given rows and the dialog closes.
    void acceptRows(TextList& list, const QStringList& rows);
    // Loads the editor of column from the cell's text; false when the editor stays hidden.
    virtual bool loadEditor(int row, int column, const QString& text) = 0;
    // Writes the editor of column into the cell; false when refused.
    virtual bool storeEditor(int row, int column) = 0;
    // Whether Tab in this column's editor moves on.
    virtual bool tabAdvances(int /*column*/) const { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;

    ProjectModel& model_;
    UserPrompts& prompts_;
    QTableWidget* grid_;
    QPushButton* delBtn_;
    QPushButton* okBtn_;
    QComboBox* tagCB_;

private:
    void placeEditor(int row, int column);

    std::vector<QWidget*> editors_;
    int row_ = -1;
    int column_ = -1;
    bool moving_ = false;
};

// The entry's text in the list's item exactly, else its first item.
void ChooseText(QComboBox& box, const QString& text);
// A time entry's text as a cell: "Sonnenaufgang"/"Sonnenuntergang" for SA/SU, ""
// for the blank entry, the time when it is one; false (invalid time) otherwise.
bool ClockEntryToCell(const TClockInpE& entry, QString& cell);
// Prepares a time entry of the grids (time of day or, duration, duration).
void PrepareClockEntry(TClockInpE& entry, bool duration);

} // namespace quintor
