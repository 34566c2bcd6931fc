// "Schaltzeiten für Objekt": the switching times of one object; turns the engine's
// table text into a grid and the grid into the text the engine takes back.
#pragma once

#include "client/dialogs/TimeTableGridDialog.h"

class QComboBox;
class QPushButton;
class TClockInpE;

namespace lumara {

class TObjTimeTableF : public TTimeTableGridDialog {
    Q_OBJECT
public:
    // The object is the caller's and outlives the dialog; withDuration: four columns
    // (the object's ValCode 2).
    TObjTimeTableF(QWidget* parent, const TPSObj& aktObj, const QString& allData, bool withDuration);

    // On OK the edited table text.
    QString allData() const { return allData_; }

    QComboBox* valueChoice() const { return ValCB; }
    TClockInpE* clockEdit() const { return ClockEdt; }
    TClockInpE* durationEdit() const { return DauerEdt; }
    QPushButton* deleteAllButton() const { return DelAllBtn; }

protected:
    QWidget* openCell(int row, int column) override;
    void commitEditor(QWidget* editor, int row, int column) override;
    void editorReturn(QWidget* editor, int row, int column) override;

private:
    const TPSObj& aktObj_;
    QString allData_;
    QComboBox* ValCB = nullptr;
    TClockInpE* ClockEdt = nullptr;
    TClockInpE* DauerEdt = nullptr;
    QPushButton* DelAllBtn = nullptr;

    void DelBtnClick();
    void DelAllBtnClick();
    void OKBtClick();
};

} // namespace lumara
