// The presence simulation: per row a day, a period (times or sun times), a
// device, the value to switch to and the shortest and longest switching time.
#pragma once

#include "config/dialogs/TimeGridDialog.h"

class QComboBox;
class QPushButton;
class TClockInpE;

namespace quintor {

class ProjectModel;
class UserPrompts;

class TAnwSimF : public TimeGridDialog {
    Q_OBJECT
public:
    TAnwSimF(ProjectModel& model, UserPrompts& prompts, QWidget* parent = nullptr);

    // Shows the dialog modally; true on OK (AnwSimList then holds the rows).
    // Afterwards, when the table has rows, the switch object
    // "Anwesenheitssimulation" is made sure to exist.
    static bool execute(ProjectModel& model, UserPrompts& prompts, QWidget* parent);

    // Escape and "Abbruch": closes without taking the table, asking first when it
    // was changed.
    void reject() override;
    // The device's values into ValCB (FillValueCombo); a number device's combo also
    // takes a typed whole number of its range. False when the device offers none.
    bool FillValueCombo(const QString& device);
    QPushButton* cancelBtn() const { return cancelBtn_; }

    enum Column { Day, From, To, Device, Action, DurationFrom, DurationTo };

    TClockInpE* clockVonEdt() const { return clockVonEdt_; }
    TClockInpE* clockBisEdt() const { return clockBisEdt_; }
    QComboBox* objCB() const { return objCB_; }
    QComboBox* valCB() const { return valCB_; }
    TClockInpE* dauerVonEdt() const { return dauerVonEdt_; }
    TClockInpE* dauerBisEdt() const { return dauerBisEdt_; }

protected:
    bool loadEditor(int row, int column, const QString& text) override;
    bool storeEditor(int row, int column) override;
    // The rows with day, from, device and action; rows that lack one of them are
    // named first and dropped only when the user agrees.
    void takeTable() override;
    bool tabAdvances(int column) const override { return column != Day; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TClockInpE* clockOf(int column) const;
    // "Zeile n (device): ... fehlt" for each row OK would drop although the user
    // filled it (a day alone is only a row passed through).
    QStringList incompleteRows() const;
    // The table differs from the stored one, or the open editor holds an entry not yet written.
    bool changed() const;

    QString mrkObjNam_;
    TClockInpE* clockVonEdt_;
    TClockInpE* clockBisEdt_;
    QComboBox* objCB_;
    QComboBox* valCB_;
    TClockInpE* dauerVonEdt_;
    TClockInpE* dauerBisEdt_;
    QPushButton* cancelBtn_;
};

} // namespace quintor
