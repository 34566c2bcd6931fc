// The sensor editors' value ranges: a table of ranges (lower and upper bound,
// rows from 1) whose macro blocks run while the value lies in them, the bound
// fields and the buttons that add, edit and delete a range, and the macro and
// visualisation pages of the shown object.
#pragma once

#include "config/devedit/DeviceEditor.h"

class TFloatInp;
class QHBoxLayout;
class QTableWidget;

namespace quintor {

class TRangeEditor : public TDeviceEditor {
    Q_OBJECT
public:
    ~TRangeEditor() override;

protected:
    using TDeviceEditor::TDeviceEditor;

    // The table (one row), the bound fields (',' as decimal separator) and the range buttons in parent.
    void buildRangeTable(QWidget* parent);
    // "von" and "bis" with their fields; the three range buttons.
    QHBoxLayout* boundsRow(QWidget* parent) const;
    QHBoxLayout* rangeButtonsRow() const;
    // The cursor row follows the table; a double click and the buttons act; the
    // macro page stores the channel first and shows it again after.
    void connectRangeTable();
    // The rights: the range widgets by the macro right, the macro button by it
    // and its own, channelChoice as a module field.
    void applyRangeRights(QWidget* channelChoice);

    QString rangeCell(int row, int column) const;
    void setRangeCell(int row, int column, const QString& text);
    // The cursor row (the table's cursor follows when the row exists).
    void setCursorRow(int row);

    QTableWidget* SteGrid = nullptr;
    TFloatInp* FloatInpFrom = nullptr;
    TFloatInp* FloatInpTo = nullptr;
    QPushButton* NewRangeBtn = nullptr;
    QPushButton* WorkAnwBtn = nullptr;
    QPushButton* DelRangeBtn = nullptr;
    QPushButton* MakroBtn = nullptr;
    int AktSteGridRow = 1;

private:
    virtual void NewRangeBtnClick() = 0;
    virtual void WorkAnwBtnClick() = 0;
    virtual void DelRangeBtnClick() = 0;
};

} // namespace quintor
