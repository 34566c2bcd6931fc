// "Anwesenheitssimulation": the rows of the engine's presence simulation; rows can
// be changed and deleted, not added.
#pragma once

#include "client/dialogs/TimeTableGridDialog.h"

class QComboBox;
class TClockInpE;

namespace lumara {

class TAnwSimTabF : public TTimeTableGridDialog {
    Q_OBJECT
public:
    // objects: the client's complete object list (it names the rows' objects); the
    // caller's, outliving the dialog.
    TAnwSimTabF(QWidget* parent, const PSObjList& objects, const QString& allData);

    // On OK the edited text; empty when no row is left.
    QString allData() const { return allData_; }
    QComboBox* valueChoice() const { return ValCB; }
    TClockInpE* clockEdit(int column) const;

protected:
    QWidget* openCell(int row, int column) override;
    void commitEditor(QWidget* editor, int row, int column) override;
    void rowDeleted(int row) override;

private:
    const PSObjList& objects_;
    QString allData_;
    std::vector<int> anwObjList_; // per grid row: the engine index of its object
    QComboBox* ValCB = nullptr;
    TClockInpE* ClockVonEdt = nullptr;
    TClockInpE* ClockBisEdt = nullptr;
    TClockInpE* DauerVonEdt = nullptr;
    TClockInpE* DauerBisEdt = nullptr;

    void OKBtnClick();
};

} // namespace lumara
