// The outgoing-mail account: sender, SMTP server, encryption and port, login.
// Works on a copy of the model's MailData and writes it back only on OK. The
// password is shown as '*' until the label "Kennwort" is double-clicked.
#pragma once

#include "config/model/SettingsData.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace quintor {

class ProjectModel;

class TEMailCfgF : public QDialog {
    Q_OBJECT
public:
    explicit TEMailCfgF(ProjectModel& model, QWidget* parent = nullptr);

    // Shows the dialog modally; true on OK (MailData then holds the entries).
    static bool execute(ProjectModel& model, QWidget* parent);

    void pressOk();
    // The double click on the label "Kennwort".
    void togglePasswordShown();

    QLineEdit* myMailadressEdt() const { return myMailadressEdt_; }
    QLineEdit* smtpServerEdt() const { return smtpServerEdt_; }
    QComboBox* cbSSL() const { return cbSSL_; }
    QSpinBox* smtpServerPortSE() const { return smtpServerPortSE_; }
    QCheckBox* authentCB() const { return authentCB_; }
    QLineEdit* mailUserEdt() const { return mailUserEdt_; }
    QLineEdit* mailPasswEdt() const { return mailPasswEdt_; }
    QWidget* userPn() const { return userPn_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProjectModel& model_;
    TMailData mailData_;
    QLineEdit* myMailadressEdt_;
    QLineEdit* smtpServerEdt_;
    QComboBox* cbSSL_;
    QSpinBox* smtpServerPortSE_;
    QCheckBox* authentCB_;
    QWidget* userPn_;
    QLineEdit* mailUserEdt_;
    QLabel* passwLb_;
    QLineEdit* mailPasswEdt_;
};

} // namespace quintor
