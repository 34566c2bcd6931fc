// "Modulauswahl": one of the project's modules, for binding an object to a new
// channel of it.
#pragma once

#include "config/model/ProjectModel.h"

#include <QDialog>

class QListWidget;

namespace quintor {

class TfmSelectModule : public QDialog {
    Q_OBJECT
public:
    explicit TfmSelectModule(ProjectModel& m, QWidget* parent = nullptr);

    // The chosen module after OK; nil when none was chosen (also after Cancel).
    PPSModul chosenModule() const { return CurModule; }

    // Refills the list from ModulList (done on show).
    void fill();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ProjectModel& model_;
    PPSModul CurModule;
    QListWidget* lbModules;

    void btOKClick();
};

} // namespace quintor
