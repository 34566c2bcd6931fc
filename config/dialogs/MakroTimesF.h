// The fixed macro times: day, time of day or sun time, and macro per row.
#pragma once

#include "config/dialogs/TimeGridDialog.h"

class QComboBox;
class TClockInpE;

namespace quintor {

class ProjectModel;
class UserPrompts;

class TMakroTimesF : public TimeGridDialog {
    Q_OBJECT
public:
    TMakroTimesF(ProjectModel& model, UserPrompts& prompts, QWidget* parent = nullptr);

    // Shows the dialog modally; true on OK (MakroTimeList then holds the rows and
    // the project is marked changed).
    static bool execute(ProjectModel& model, UserPrompts& prompts, QWidget* parent);

    TClockInpE* clockEdt() const { return clockEdt_; }
    QComboBox* makroCB() const { return makroCB_; }

protected:
    bool loadEditor(int row, int column, const QString& text) override;
    bool storeEditor(int row, int column) override;
    void takeTable() override;

private:
    TClockInpE* clockEdt_;
    QComboBox* makroCB_;
};

} // namespace quintor
