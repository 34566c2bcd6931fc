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

    void pressOk();

    QComboBox* tagCB() const { return tagCB_; }
    TClockInpE* clockEdt() const { return clockEdt_; }
    QComboBox* makroCB() const { return makroCB_; }

protected:
    bool loadEditor(int row, int column, const QString& text) override;
    bool storeEditor(int row, int column) override;

private:
    ProjectModel& model_;
    UserPrompts& prompts_;
    QComboBox* tagCB_;
    TClockInpE* clockEdt_;
    QComboBox* makroCB_;
};

// A time entry's text as a cell: "Sonnenaufgang"/"Sonnenuntergang" for SA/SU, ""
// for the blank entry, the time when it is one; false (invalid time) otherwise.
bool ClockEntryToCell(const TClockInpE& entry, QString& cell);
// Prepares a time entry of the grids (time of day or, duration, duration).
void PrepareClockEntry(TClockInpE& entry, bool duration);

} // namespace quintor
