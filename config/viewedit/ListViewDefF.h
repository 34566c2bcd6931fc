// The list of a view ("Listansicht"): place and size of the grid, columns, rows,
// font and colour, the headline row and one object or object-group row per entry
// with its value columns. Layout changes show at once on the view editor's grid;
// OK writes the list view.
#pragma once

#include "config/model/ProjectModel.h"
#include "config/viewedit/FrameDefaultsDialog.h"
#include "controls/viewrules/ListViewRows.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace quintor {

class ListViewDefF : public QDialog {
public:
    ListViewDefF(ProjectModel& m, FrameColourHook chooseColour, FrameFontHook chooseFont, QWidget* parent = nullptr);

    // Binds the list view and the editor's grid and fills the dialog.
    void Init(TListViewInfo* list, QTableWidget* parentShowGrid);

    // The cell commands as the user gives them.
    void selectCell(int row, int col);
    // Writes the chooser's text into the selected cell (leaving the chooser).
    void chooseName(const QString& name);
    void chooseValue(const QString& value);
    void setGroupRow(bool group);
    void insertRow();
    void deleteRow();
    void rowUp();
    void rowDown();
    void chooseFont();
    void chooseBackground();
    // The rows of the grid as the rules see them.
    std::vector<ListRow> rows() const;
    void pressOk();
    // OK wrote a list other than the one the dialog showed at Init (the user set
    // its place, size, columns, rows, headlines, font or colour, or its entries).
    bool setUp() const { return setUp_; }

protected:
    // Left without OK: the view's grid shows the list as it is stored again.
    void done(int result) override;

private:
    // The list as the dialog shows it.
    void takeInto(TListViewInfo& list) const;
    void applyGridLayout();
    void rowCountChanged();
    void colCountChanged();
    void loadRows();
    void applyToViewGrid();
    void fillObjectCombo();
    void fillValueCombo(int row);
    void hideChoosers();
    bool isGroupRow(int row) const;
    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString& text);
    void swapRows(int a, int b);

    // The controls carry their names as object names.
    QSpinBox *GridLeftSE, *GridTopSE, *GridWidthSE, *GridHeightSE, *ColCountSE, *RowCountSE, *RowHeightSE;
    QTableWidget* ShowGrid;
    QComboBox* ObjectListCB;
    QComboBox* ValueCB;
    QCheckBox* ObjGroupCB;
    ProjectModel& m_;
    FrameColourHook chooseColour_;
    FrameFontHook chooseFont_;
    TListViewInfo* list_ = nullptr;
    QTableWidget* viewGrid_ = nullptr;
    TFontInfo gridFont_;
    TColor gridBGColor_ = clWhite;
    int curCol_ = 1, curRow_ = 1;
    bool loading_ = false;
    TListViewInfo shown_; // as Init showed it
    bool setUp_ = false;
};

} // namespace quintor
