// The object editor's page "Zeit-Tabelle": the object's switching times as rows
// of value, weekday, time and (for plain switches) duration. One editor per
// column is laid over the selected cell and writes the cell when it is left;
// the rows reach the object's TimeTabList only with apply() (the editor's OK).
#pragma once

#include "config/model/ProjectModel.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;
class TClockInpE;

namespace quintor {

class TTimeTablePage : public QWidget {
    Q_OBJECT
public:
    TTimeTablePage(ProjectModel& m, const PPSObj& object, QWidget* parent = nullptr);

    // Whether the object offers the page (the editor shows the tab only then).
    bool offered() const;
    // Fills the grid from the object (its value choices by its current type).
    void load();
    // Writes the open editor, then the rows into TimeTabList and the
    // "Zeittabelle" system variable into the object.
    void apply();
    // Time tables locked for this user: grid and delete buttons disabled.
    void setLocked(bool locked);

    // Data rows count from 0 (the header is not a row here).
    void selectCell(int row, int column);
    // Writes the editor shown into its cell; false when the entry was refused.
    bool leaveEditor();
    void hideEditors();

    int columns() const;
    int rowCount() const;
    QString cellText(int row, int column) const;
    std::vector<QStringList> rows() const;
    QTableWidget* grid() const { return SteGrid; }
    QComboBox* valueBox() const { return ValCB; }
    QComboBox* dayBox() const { return TagCB; }
    TClockInpE* clockEdit() const { return ClockEdt; }
    TClockInpE* durationEdit() const { return DauerEdt; }
    QWidget* shownEditor() const;
    int currentRow() const { return row_; }
    int currentColumn() const { return column_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCellText(int row, int column, const QString& text);
    QWidget* editorOf(int column) const;
    void moveTo(int row, int column);
    bool isMacro() const;

    ProjectModel& model_;
    PPSObj obj_;
    QTableWidget* SteGrid;
    QComboBox* ValCB;
    QComboBox* TagCB;
    TClockInpE* ClockEdt;
    TClockInpE* DauerEdt;
    QPushButton* DelBtn;
    QPushButton* DelAllBtn;
    int row_ = -1, column_ = -1;
    bool moving_ = false;
    bool editing_ = false; // an editor shows the remembered cell

    void DelBtnClick();
    void DelAllBtnClick();
};

} // namespace quintor
