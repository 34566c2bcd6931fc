/*
 * Asks for a name and password, hands both to the injected checker and turns its answer into the
 * dialog's result. A click on OK locks the dialog through checking_ and the disabled button until
 * checked() receives the answer, which may come at once or later. A pass stores name and rights
 * and accepts; a wrong password counts a try and leaves the dialog open, up to the third.
 */
#include "client/CheckSignonF.h"

#include "client/ClientMessages.h"
#include "controls/OkCancel.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumara {

TCheckSignonF::TCheckSignonF(Checker checker, QWidget* parent)
    : QDialog(parent), checker_(std::move(checker)) {
    setWindowTitle(QStringLiteral("Anmeldung Lumara"));
    setObjectName(QStringLiteral("CheckSignonF"));
    nameEd_ = new QLineEdit(this);
    nameEd_->setObjectName(QStringLiteral("NameEd"));
    passwEd_ = new QLineEdit(this);
    passwEd_->setObjectName(QStringLiteral("PasswEd"));
    passwEd_->setEchoMode(QLineEdit::Password);
    passwEd_->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // '*'
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), nameEd_);
    form->addRow(QStringLiteral("Kennwort"), passwEd_);
    const OkCancelBox buttons = BuildOkCancelBox(
        this, [this] { okClicked(); }, QStringLiteral("OK"), QStringLiteral("Abbrechen"));
    buttons.ok->setObjectName(QStringLiteral("OKBt"));
    buttons.ok->setDefault(true);
    okBt_ = buttons.ok;
    buttons.cancel->setObjectName(QStringLiteral("CancelBt"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons.box);
}

// Each showing starts with empty fields, but errorTry_ is kept, so failed tries add up over the
// dialog's whole life.
void TCheckSignonF::showEvent(QShowEvent* event) {
    nameEd_->clear();
    passwEd_->clear();
    nameEd_->setFocus();
    QDialog::showEvent(event);
}

void TCheckSignonF::okClicked() {
    if (checking_) return;
    const QString name = nameEd_->text();
    QString password = passwEd_->text();
    passwEd_->clear();
    // Set before the checker runs: it may answer within the call, and checked() drops an answer
    // that finds checking_ false.
    checking_ = true;
    okBt_->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // The answer can arrive after the dialog is gone; the guarded pointer then reads null and the
    // answer is dropped.
    QPointer<TCheckSignonF> self(this);
    if (checker_)
        checker_(name, password, [self, name](const Checked& result) {
            if (!self) return;
            if (result.outcome == Checked::Outcome::Passed) self->userName_ = name;
            self->checked(result);
        });
    else
        checked({});
    password.fill(u'\0');
}

void TCheckSignonF::checked(const Checked& result) {
    if (!checking_) return;
    checking_ = false;
    okBt_->setEnabled(true);
    unsetCursor();
    if (result.outcome == Checked::Outcome::Passed) {
        rights_ = result.text;
        accept();
        return;
    }
    userName_.clear();
    if (result.outcome == Checked::Outcome::NotChecked) {
        // no proof was checked (no slot, no answer): the try does not count
        ShowErrorMessage(this, result.text);
        return;
    }
    ++errorTry_;
    ShowErrorMessage(this, QStringLiteral("Benutzer oder Kennwort falsch"));
    // the third failed try closes the dialog without a user
    if (errorTry_ >= 3) accept();
}

} // namespace lumara
