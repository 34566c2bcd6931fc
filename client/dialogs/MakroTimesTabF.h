// "Ausführungszeiten von Makros": the fixed execution times of the engine's
// macros; rows can be changed and deleted, not added.
#pragma once

#include "client/dialogs/TimeTableGridDialog.h"

class QComboBox;
class TClockInpE;

namespace lumara {

class TMakroTimesTabF : public TTimeTableGridDialog {
    Q_OBJECT
public:
    TMakroTimesTabF(QWidget* parent, const PSObjList& objects, const QString& allData);

    QString allData() const { return allData_; }
    TClockInpE* clockEdit() const { return ClockEdt; }
    // The clock editor's menu: "Sonnen&aufgang" and "Sonnen&untergang".
    void putSunTime(bool sunrise);

protected:
    QWidget* openCell(int row, int column) override;
    void commitEditor(QWidget* editor, int row, int column) override;

private:
    QString allData_;
    TClockInpE* ClockEdt = nullptr;

    void OKBtnClick();
};

} // namespace lumara
