// "Makros und Objekte kopieren": a new object as a copy of another, macro included.
#pragma once

#include "config/model/ProjectModel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quintor {

class TCopyObjF : public QDialog {
    Q_OBJECT
public:
    explicit TCopyObjF(ProjectModel& m, QWidget* parent = nullptr);

    // The object to copy; set before showing.
    void setSource(const PPSObj& source);
    // True when the last copy was refused.
    bool Error() const { return error_; }

private:
    void Button1Click();
    ProjectModel& model_;
    // Reached by the tests by these object names.
    QLabel* SourceObjectLb = nullptr;
    QLineEdit* NewObjNameEd = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* CancelBtn = nullptr;
    PPSObj PCurObj;
    bool error_ = false;
};

// Runs the dialog modally on source; true when a copy was made.
bool RunCopyObjF(ProjectModel& m, QWidget* parent, const PPSObj& source);

} // namespace quintor
