// The condition editor: the condition line that opens a condition block.
#pragma once

#include "config/macro/ConditionTexts.h"
#include "config/macroedit/StatementDialogs.h"

class QComboBox;
class QDateEdit;

namespace quintor {

class TWennBedF : public TimeNoticeDialog {
public:
    TWennBedF(ProjectModel& m, QWidget* parent = nullptr);
    void Init1();
    // Loads condition line s (empty: a new condition).
    void Init(const QString& s);

    struct RowWidgets {
        QComboBox* objects;
        QComboBox* operators;
        QComboBox* values;
        QDateEdit* date;
        TClockInpE* time;
    };
    const RowWidgets& row(int i) const { return rows_[i]; }
    QComboBox* linkBox() const { return VerknBox; }
    // The current rows as the text builder sees them.
    conditions::Condition condition() const;

    void accept() override;

private:
    void chooseObject(int row, int index);
    void chooseOperator(int row);
    void loadRow(int row, const conditions::Row& r);

    ProjectModel& m_;
    RowWidgets rows_[2];
    conditions::RowKind kinds_[2] = {conditions::RowKind::None, conditions::RowKind::None};
    QComboBox* VerknBox;
};

} // namespace quintor
