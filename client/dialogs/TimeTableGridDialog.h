// The in-cell editing the client's three time-table dialogs share: a grid whose
// cells open an editor laid over them when selected; leaving the editor (by
// selecting another cell, Enter or OK) writes its text back into the cell.
#pragma once

#include "client/model/TimeTableTexts.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class TClockInpE;

namespace lumara {

class TTimeTableGridDialog : public QDialog {
    Q_OBJECT
public:
    // The grid cell row (0: first data row) and column.
    QString cellText(int row, int column) const;
    int rowCount() const;
    int columnCount() const;
    // SteGridSelectCell: the open editor is left, then the cell's editor opens.
    void selectCell(int row, int column);
    // Leaves the open editor as focus leaving it would.
    void leaveEditor();
    // The open editor, null when none.
    QWidget* openEditor() const { return openEditor_; }
    int selectedRow() const { return aktRow_; }
    QComboBox* dayChoice() const { return TagCB; }
    // Whether the rows differ from those the dialog opened with (rows without any
    // text left out): OK on an unchanged table sends nothing.
    bool changed() const;

protected:
    TTimeTableGridDialog(QWidget* parent, const QString& caption, const QStringList& headers,
                         const std::vector<int>& widths);

    // Opens the editor of the cell; returns it, or null when the cell has none.
    virtual QWidget* openCell(int row, int column) = 0;
    // Writes the editor's text into the remembered cell.
    virtual void commitEditor(QWidget* editor, int row, int column) = 0;
    // After Enter in an editor (the clock editor of a three-column table moves on).
    virtual void editorReturn(QWidget*, int, int) {}
    // After "Zeile &löschen" removed the grid row.
    virtual void rowDeleted(int) {}

    // The engine's tables the client changes and thins out but does not add to
    // (presence simulation, macro times): the text above the grid, "Zeile &löschen"
    // (off until a cell is selected) and the day editor TagCB.
    void setUpChangeOnly(const QString& intro);
    // The table's rows; one empty row in a disabled grid when there are none.
    void showRows(const std::vector<TimeTableRow>& rows);
    // Takes the rows now in the grid as those it opened with (changed() compares).
    void keepOpeningRows();
    // The grid's rows, each left as it was shown marked Untouched with the engine's
    // parts it came with (presence and macro rows).
    std::vector<TimeTableRow> rowsToWrite() const;
    // "Zeile &löschen": the open editor is left, the selected row removed.
    void deleteSelectedRow();

    void setCellText(int row, int column, const QString& text);
    void setRows(const std::vector<TimeTableRow>& rows, int rowCount);
    std::vector<TimeTableRow> gridRows() const;
    // Clears the row, moves the following rows up and clears the last one.
    void removeRow(int row, bool dropRow);
    void setRowCount(int rows);
    // Shows the editor over the cell.
    void placeEditor(QWidget* editor, int row, int column);
    QComboBox* addCombo(const QString& name);
    TClockInpE* addClock(const QString& name, const QString& mask, unsigned char mode);
    // A clock editor's text as a cell ("SA" sunrise, "SU" sunset, empty mask empty);
    // false after the error "Ungültige Uhrzeit" (the cell keeps its text).
    bool clockCell(TClockInpE* edit, QString& cell);
    void hideEditors();

    QTableWidget* SteGrid = nullptr;
    QVBoxLayout* mainLayout = nullptr;
    QPushButton* OKBt = nullptr;
    QPushButton* CancelBt = nullptr;
    QPushButton* DelBtn = nullptr;
    QComboBox* TagCB = nullptr;
    std::vector<QWidget*> editors_;

    int aktCol_ = -1;
    int aktRow_ = -1;

private:
    QWidget* openEditor_ = nullptr;
    bool selecting_ = false;
    std::vector<QStringList> openingRows_;
    std::vector<TimeTableRow> shownRows_; // per grid row, as shown (deletions follow)
};

} // namespace lumara
