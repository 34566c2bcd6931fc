/*
 * Checks a typed password against the hashes in EinstData.PW and passes the outcome to the caller
 * through the accessMask reference. Slot 0 is tried first: a match leads to showSecurity, which
 * gets the same mask, while a mismatch lets slots 1 to 3 choose the mask from PWCode. While slot 0
 * is empty, pressOk runs twice to set it, with mrkPW_ carrying the first entry to the second run.
 */
#include "config/dialogs/PasswordF.h"

#include "config/dialogs/SecurityF.h"
#include "config/model/PasswordHash.h"
#include "config/model/ProjectModel.h"
#include "controls/ModalRun.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

TPasswordF::TPasswordF(ProjectModel& model, UserPrompts& prompts, int& accessMask, QWidget* parent)
    : QDialog(parent), model_(model), prompts_(prompts), accessMask_(accessMask) {
    setWindowTitle(QStringLiteral("Kennwort"));
    auto* layout = new QVBoxLayout(this);
    passwordEdt_ = new QLineEdit(this);
    passwordEdt_->setEchoMode(QLineEdit::Password);
    layout->addWidget(passwordEdt_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TPasswordF::pressOk);
    layout->addWidget(buttons);
    note_ = new QLabel(QStringLiteral("Bitte geben Sie das Master- Kennwort zur Kontrolle noch einmal ein"), this);
    note_->setWordWrap(true);
    note_->hide();
    layout->addWidget(note_);
    showSecurity = [this](ProjectModel& m, UserPrompts& p, int& mask) { TSecurityF::execute(m, p, mask, this); };
}

void TPasswordF::pressOk() {
    const QString entry = passwordEdt_->text().trimmed();
    passwordEdt_->setText(entry);
    // An empty entry ends the dialog with OK and leaves accessMask_ as it was, so execute returns
    // true here too.
    if (entry.isEmpty()) {
        accept();
        return;
    }
    auto& pw = model_.EinstData.PW;
    if (!pw[0].isEmpty() && !CheckPasswordAgainstStored(entry, pw[0])) {
        // Start from the full mask, so that an entry matching no level leaves 0x0FFFFFFF in place.
        // The loop has no break: if levels 1 and 3 share a password, PWCode[3] is the one that
        // stays.
        accessMask_ = 0x0FFFFFFF;
        bool matched = false;
        for (size_t level = 1; level <= 3; ++level)
            if (!pw[level].isEmpty() && CheckPasswordAgainstStored(entry, pw[level])) {
                accessMask_ = model_.EinstData.PWCode[level];
                matched = true;
            }
        if (!matched) prompts_.showMessage(MessageKind::Error, QStringLiteral("Falsches Kennwort"));
        accept();
        return;
    }
    if (pw[0].isEmpty()) {
        // An empty mrkPW_ means the first run. The entry cannot be empty at this point, so storing
        // it is enough to mark the second run, and the return keeps the dialog open for it.
        if (mrkPW_.isEmpty()) {
            if (entry.size() > SecurityPasswordMaxLength) {
                prompts_.showMessage(MessageKind::Error,
                                     QStringLiteral("Das Kennwort darf höchstens %1 Zeichen haben.")
                                         .arg(SecurityPasswordMaxLength));
                passwordEdt_->clear();
                return;
            }
            note_->show();
            adjustSize();
            mrkPW_ = entry;
            passwordEdt_->clear();
            passwordEdt_->setFocus();
            return;
        }
        if (entry == mrkPW_) {
            pw[0] = HashProjectPassword(entry);
            model_.ProjectChanged = true;
        }
        mrkPW_.clear();
    }
    if (showSecurity) showSecurity(model_, prompts_, accessMask_);
    accept();
}

bool TPasswordF::execute(ProjectModel& model, UserPrompts& prompts, int& accessMask, QWidget* parent) {
    TPasswordF dialog(model, prompts, accessMask, parent);
    return ExecModal(dialog) == QDialog::Accepted;
}

} // namespace quintor
