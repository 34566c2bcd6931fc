// "Anmeldung Lumara": asks for a user's name and password and has the engine check
// them. The password is handed only to the checker and is gone with the dialog.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;

class TCheckSignonF : public QDialog {
    Q_OBJECT
public:
    // The engine's check: the user's view rights, or nothing when it refused.
    using Checker = std::function<std::optional<QString>(const QString& name, const QString& password)>;

    TCheckSignonF(Checker checker, QWidget* parent = nullptr);

    // After OK: the checked user's name and view rights; empty name for none.
    QString userName() const { return userName_; }
    QString rights() const { return rights_; }
    int errorTries() const { return errorTry_; }

    QLineEdit* nameEdit() const { return nameEd_; }
    QLineEdit* passwordEdit() const { return passwEd_; }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void okClicked();

private:
    Checker checker_;
    QLineEdit* nameEd_;
    QLineEdit* passwEd_;
    QString userName_;
    QString rights_;
    int errorTry_ = 0;
};
