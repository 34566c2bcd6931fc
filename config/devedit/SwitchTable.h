// The switching table of an actuator channel: rows that set a value on certain
// days at a time of day, optionally for a duration. Kept in the object's
// TimeTabList as "value;day;time;duration" lines. Row 0 is the header; data rows
// count from 1 as in the stored order. Each column has an editor laid over the
// selected cell: the value list, the day list, the time (SA/SU for sunrise and
// sunset) and the duration.
#pragma once

#include <QWidget>

class TClockInpE;
class QComboBox;
class QPushButton;
class QTableWidget;

namespace quintor {

class ProjectModel;
class TPSObj;

class TSwitchTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinRows = 14; // header included

    TSwitchTable(ProjectModel& model, QWidget* parent = nullptr);

    // The value list (column 0) and whether the duration column shows.
    void setValues(const QStringList& values);
    void setDurationColumn(bool shown);
    bool hasDurationColumn() const { return duration_; }
    // The value column's header text.
    void setValueHeader(const QString& text);
    // The grid and its delete buttons on or off (the owner's rights).
    void setEditable(bool editable);

    // Fills the rows from obj's time table (an object without one gets an empty one).
    void load(TPSObj& obj);
    // Writes every complete row (value, day and time set) into obj's time table and
    // marks the object as having one.
    void store(TPSObj& obj) const;

    // Rows including the header; cells by column and row (row 1 the first data row).
    int rowCount() const;
    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);
    // The column of the cell last selected.
    int cursorColumn() const { return AktSteGridCol; }

    // The grid's handlers and commands.
    void SelectCell(int column, int row);
    void HideGridEditors();

signals:
    // A time field corrected its input (1) or the correction was cleared (0).
    void timeInputError(int state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct SwitchTableTestAccess; // the tests set the cursor row without opening an editor

    void setRowCount(int rows);
    void placeEditor(QWidget* editor, int column, int row);
    // The grid cursor to (column, row) without opening an editor.
    void moveCursor(int column, int row);
    void leaveWithTab(int column, int row);
    QWidget* openEditor() const;

    // The cell being edited.
    int AktSteGridCol = 0;
    int AktSteGridRow = 1;

    // The grid and its editors.
    QTableWidget* SteGrid;
    QComboBox* ValCB;
    QComboBox* TagCB;
    TClockInpE* ClockEdt;
    TClockInpE* DauerEdt;
    QPushButton* DelBtn;
    QPushButton* DelAllBtn;

    ProjectModel& model_;
    bool duration_ = false;
    bool tabPressed_ = false;
    bool selecting_ = false;
    QString MerkS;

    void ValCBExit();
    void TagCBExit();
    void ClockEdtExit();
    void DauerEdtExit();
    void DelBtnClick();
    void DelAllBtnClick();
};

} // namespace quintor
