// The security-level password: a level password applies that level's locks, the
// administrator password (set here, entered twice, when there is none) opens the
// security window. Passwords are held hashed; an entry longer than a level
// password may be is refused when set.
#pragma once

#include <QDialog>

#include <functional>
#include <utility>

class QLabel;
class QLineEdit;

namespace quintor {

class ProjectModel;
class UserPrompts;

class TPasswordF : public QDialog {
    Q_OBJECT
public:
    TPasswordF(ProjectModel& model, UserPrompts& prompts, int& accessMask, QWidget* parent = nullptr);

    // The menu command "S&icherheit...": asks for the password and sets accessMask
    // (the functions locked now); true when the dialog ended with OK.
    static bool execute(ProjectModel& model, UserPrompts& prompts, int& accessMask, QWidget* parent);

    void pressOk();

    QLineEdit* passwordEdt() const { return passwordEdt_; }
    QLabel* repeatNote() const { return note_; }
    using SecurityHandler = std::function<void(ProjectModel&, UserPrompts&, int&)>;
    // The security window is shown through this handler (tests answer it); by default modally.
    void setSecurityHandler(SecurityHandler show) { showSecurity = std::move(show); }

private:
    SecurityHandler showSecurity;
    ProjectModel& model_;
    UserPrompts& prompts_;
    int& accessMask_;
    QString mrkPW_;
    QLineEdit* passwordEdt_;
    QLabel* note_;
};

} // namespace quintor
