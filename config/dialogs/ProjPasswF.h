// The project password: asked for when a project that has one is loaded, and set,
// changed or deleted here by its owner. Held hashed (see PasswordHash.h); a new
// password is stored trimmed and needs at least 4 characters.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QWidget;

namespace quintor {

class ProjectModel;
class UserPrompts;

class TProjPasswF : public QDialog {
    Q_OBJECT
public:
    TProjPasswF(ProjectModel& model, UserPrompts& prompts, QWidget* parent = nullptr);

    // Shows the dialog modally; true when it ended with OK (the right password).
    // From the menu ("&Projekt-Kennwort...") OK marks the project changed.
    static bool execute(ProjectModel& model, UserPrompts& prompts, QWidget* parent, bool fromMenu = true);

    void passwordTyped();
    void pressNewPassword();
    void pressTakeOver();
    void pressOk();

    QLineEdit* passwEd() const { return passwEd_; }
    QLineEdit* newPasswEd() const { return newPasswEd_; }
    QLineEdit* confirmPasswEd() const { return confirmPasswEd_; }
    QPushButton* newPasswordButton() const { return newBt_; }
    QWidget* newPanel() const { return panel_; }

private:
    bool matches(const QString& entry) const;

    ProjectModel& model_;
    UserPrompts& prompts_;
    QLineEdit* passwEd_;
    QPushButton* newBt_;
    QWidget* panel_;
    QLineEdit* newPasswEd_;
    QLineEdit* confirmPasswEd_;
};

} // namespace quintor
