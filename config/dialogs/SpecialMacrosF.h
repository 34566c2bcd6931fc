// The objects with a system role in the engine, one drop-down list per role
// whose first entry, a blank, means none.
#pragma once

#include <QDialog>
#include <QList>

class QComboBox;

namespace quintor {

class ProjectModel;

class TSpecialMacrosF : public QDialog {
    Q_OBJECT
public:
    explicit TSpecialMacrosF(ProjectModel& model, QWidget* parent = nullptr);

    // Shows the dialog modally; true on OK.
    static bool execute(ProjectModel& model, QWidget* parent);

    void pressOk();
    // The list of role i (SpecialRole order).
    QComboBox* roleBox(int i) const { return boxes_.at(i); }

private:
    ProjectModel& model_;
    QList<QComboBox*> boxes_;
};

} // namespace quintor
