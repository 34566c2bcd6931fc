/*
 * Edits the settings for sending mail on a private copy, mailData_, taken from the model when the
 * dialog is built. The controls are filled from that copy; OK writes them back into it and then
 * replaces the model's data in one assignment. Cancelling drops the copy, so the model stays
 * unchanged.
 */
#include "config/dialogs/EMailCfgF.h"

#include "config/model/ProjectModel.h"
#include "config/model/SettingsDefaults.h"
#include "controls/ModalRun.h"
#include "controls/OkCancel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace quintor {

TEMailCfgF::TEMailCfgF(ProjectModel& model, QWidget* parent)
    : QDialog(parent), model_(model), mailData_(model.MailData) {
    setWindowTitle(QStringLiteral("e-mail Konfiguration"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    myMailadressEdt_ = new QLineEdit(this);
    smtpServerEdt_ = new QLineEdit(this);
    cbSSL_ = new QComboBox(this);
    cbSSL_->addItems({QStringLiteral("Keine"), QStringLiteral("SSL"), QStringLiteral("TLS")});
    smtpServerPortSE_ = new QSpinBox(this);
    smtpServerPortSE_->setRange(1, 65535);
    auto* sslRow = new QHBoxLayout;
    sslRow->addWidget(cbSSL_);
    sslRow->addWidget(smtpServerPortSE_);
    form->addRow(QStringLiteral("e-mail Adresse Absender"), myMailadressEdt_);
    form->addRow(QStringLiteral("SMTP-Server"), smtpServerEdt_);
    form->addRow(QStringLiteral("Verschlüsselung / Port"), sslRow);
    layout->addLayout(form);
    authentCB_ = new QCheckBox(QStringLiteral("Authentifizierung"), this);
    layout->addWidget(authentCB_);
    userPn_ = new QWidget(this);
    auto* userForm = new QFormLayout(userPn_);
    mailUserEdt_ = new QLineEdit(userPn_);
    mailPasswEdt_ = new QLineEdit(userPn_);
    mailPasswEdt_->setEchoMode(QLineEdit::Password);
    passwLb_ = new QLabel(QStringLiteral("Kennwort"), userPn_);
    // A label has no double-click signal, so eventFilter catches the event and switches the
    // password display.
    passwLb_->installEventFilter(this);
    userForm->addRow(QStringLiteral("Benutzer"), mailUserEdt_);
    userForm->addRow(passwLb_, mailPasswEdt_);
    layout->addWidget(userPn_);
    layout->addWidget(
        BuildOkCancelBox(this, [this] { pressOk(); }, QStringLiteral("OK"), QStringLiteral("Abbrechen")).box);

    myMailadressEdt_->setText(mailData_.MyMailAdress);
    mailUserEdt_->setText(mailData_.UserName);
    mailPasswEdt_->setText(mailData_.Password);
    authentCB_->setChecked(mailData_.Authenticate);
    // Set by hand because the toggled handler is connected only further down and misses the
    // setChecked above.
    userPn_->setVisible(mailData_.Authenticate);
    smtpServerEdt_->setText(mailData_.SMTPServer);
    // Keeps a stored index inside the three entries, as it also selects from kSmtpPorts: -1
    // becomes 0 and 7 becomes 2.
    const int sslIdx = std::clamp(mailData_.SSLIdx, 0, 2);
    cbSSL_->setCurrentIndex(sslIdx);
    // No port stored: the port of the encryption shown.
    smtpServerPortSE_->setValue(mailData_.SMTPServerPort == 0 ? kSmtpPorts[sslIdx] : mailData_.SMTPServerPort);
    // activated fires only on a choice by the user, so filling the dialog doesn't overwrite a
    // stored port. Picking an entry does replace a port typed by hand, even if the same entry is
    // picked again.
    connect(cbSSL_, &QComboBox::activated, this,
            [this](int idx) { smtpServerPortSE_->setValue(kSmtpPorts[std::clamp(idx, 0, 2)]); });
    connect(authentCB_, &QCheckBox::toggled, this, [this](bool on) {
        userPn_->setVisible(on);
        mailData_.Authenticate = on;
    });
}

// Returning true ends the handling of the double-click; other events go on to the base class.
bool TEMailCfgF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == passwLb_ && event->type() == QEvent::MouseButtonDblClick) {
        togglePasswordShown();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Changes only the display; text() returns the real password in either mode.
void TEMailCfgF::togglePasswordShown() {
    mailPasswEdt_->setEchoMode(mailPasswEdt_->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                                : QLineEdit::Password);
}

// Takes the entries without checking them. User and password are stored even while their panel is
// hidden, so switching authentication off doesn't lose them. The POP3 fields have no control here
// and are reset to an empty server and port 110 on each OK.
void TEMailCfgF::pressOk() {
    mailData_.MyMailAdress = myMailadressEdt_->text();
    mailData_.POP3Server.clear();
    mailData_.POPServerPort = 110;
    mailData_.SMTPServer = smtpServerEdt_->text();
    mailData_.SMTPServerPort = smtpServerPortSE_->value();
    mailData_.SSLIdx = cbSSL_->currentIndex();
    mailData_.UserName = mailUserEdt_->text();
    mailData_.Password = mailPasswEdt_->text();
    mailData_.Authenticate = authentCB_->isChecked();
    model_.MailData = mailData_;
    accept();
}

// On true the model already holds the new data.
bool TEMailCfgF::execute(ProjectModel& model, QWidget* parent) {
    TEMailCfgF dialog(model, parent);
    return ExecModal(dialog) == QDialog::Accepted;
}

} // namespace quintor
