// "Anmeldung Lumara": asks for a user's name and password and has the engine check
// them. The password is handed only to the checker and is gone with the dialog.
#pragma once

#include "client/model/UserProof.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace lumara {

class TCheckSignonF : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool checking READ checking)
public:
    // The engine's answer to a check. Called once, on the dialog's thread.
    using Checked = UserCheck;
    using Answer = std::function<void(const Checked&)>;
    // Starts the engine's check of name and password (the password serves only the
    // proof made at once) and calls answer when the engine has answered.
    using Checker = std::function<void(const QString& name, const QString& password, Answer answer)>;

    TCheckSignonF(Checker checker, QWidget* parent = nullptr);

    // After OK: the checked user's name and view rights; empty name for none.
    QString userName() const { return userName_; }
    QString rights() const { return rights_; }
    int errorTries() const { return errorTry_; }
    // True while a check runs (OK is disabled meanwhile).
    bool checking() const { return checking_; }

    QLineEdit* nameEdit() const { return nameEd_; }
    QLineEdit* passwordEdit() const { return passwEd_; }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void okClicked();

private:
    void checked(const Checked& result);

    Checker checker_;
    QLineEdit* nameEd_;
    QLineEdit* passwEd_;
    QString userName_;
    QString rights_;
    int errorTry_ = 0;
    bool checking_ = false;
    class QPushButton* okBt_ = nullptr;
};

} // namespace lumara
