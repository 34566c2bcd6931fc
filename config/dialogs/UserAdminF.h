// The users of the visualisation client: name, password and the views each may
// open (ticked: may also operate). Works on copies held by the list entries;
// the project's UserList is replaced only on OK, so closing otherwise changes
// nothing. Empty and duplicate names are refused.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace quintor {

class ProjectModel;
class UserPrompts;

class TUserAdminF : public QDialog {
    Q_OBJECT
public:
    TUserAdminF(ProjectModel& model, UserPrompts& prompts, QWidget* parent = nullptr);

    // Shows the dialog modally; true on OK.
    static bool execute(ProjectModel& model, UserPrompts& prompts, QWidget* parent);

    void showUser(int row);
    void StoreUserViews();
    void pressNew();
    void pressRename();
    void pressDelete();
    void takeViewOver();
    void removeView();
    void pressOk();

    QListWidget* userLB() const { return userLB_; }
    QLineEdit* passwEd() const { return passwEd_; }
    QCheckBox* showPasswCB() const { return showPasswCB_; }
    QListWidget* userViewsLB() const { return userViewsLB_; }
    QListWidget* allViewsLB() const { return allViewsLB_; }

private:
    QStringList otherNames(int except) const;

    ProjectModel& model_;
    UserPrompts& prompts_;
    bool showing_ = false;
    QListWidget* userLB_;
    QLineEdit* passwEd_;
    QCheckBox* showPasswCB_;
    QListWidget* userViewsLB_;
    QListWidget* allViewsLB_;
};

} // namespace quintor
