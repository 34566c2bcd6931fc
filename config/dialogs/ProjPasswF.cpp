/*
 * Compares an entry with the hash in EinstData.ProjPassw and lets the user replace or clear that
 * hash. The new-password button opens only while the current password has been entered correctly,
 * which passwordTyped checks on each edit through matches. It unfolds the panel, and pressTakeOver
 * writes the new hash straight into the model. pressOk uses the same check to decide whether the
 * dialog may close.
 */
#include "config/dialogs/ProjPasswF.h"

#include "config/model/PasswordHash.h"
#include "config/model/ProjectModel.h"
#include "controls/ModalRun.h"
#include "controls/OkCancel.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

TProjPasswF::TProjPasswF(ProjectModel& model, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), model_(model), prompts_(prompts) {
    setWindowTitle(QStringLiteral("Projekt-Kennwort"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Kennwort"), this));
    passwEd_ = new QLineEdit(this);
    layout->addWidget(passwEd_);
    newBt_ = new QPushButton(QStringLiteral("&Neues Kennwort"), this);
    layout->addWidget(newBt_);
    panel_ = new QWidget(this);
    auto* form = new QFormLayout(panel_);
    newPasswEd_ = new QLineEdit(panel_);
    confirmPasswEd_ = new QLineEdit(panel_);
    auto* takeOver = new QPushButton(QStringLiteral("&Übernehmen"), panel_);
    form->addRow(QStringLiteral("Neues Kennwort"), newPasswEd_);
    form->addRow(QStringLiteral("Kennwortwiederholung"), confirmPasswEd_);
    form->addRow(takeOver);
    panel_->hide();
    layout->addWidget(panel_);
    for (QLineEdit* e : {passwEd_, newPasswEd_, confirmPasswEd_})
        e->setEchoMode(QLineEdit::Password);
    layout->addWidget(
        BuildOkCancelBox(this, [this] { pressOk(); }, QStringLiteral("OK"), QStringLiteral("Abbrechen")).box);
    connect(newBt_, &QPushButton::clicked, this, &TProjPasswF::pressNewPassword);
    connect(takeOver, &QPushButton::clicked, this, &TProjPasswF::pressTakeOver);
    // textEdited fires only for typing, not for setText, so the texts that pressTakeOver and
    // pressOk put into the field do not change the button's state.
    connect(passwEd_, &QLineEdit::textEdited, this, &TProjPasswF::passwordTyped);
    newBt_->setEnabled(model_.EinstData.ProjPassw.isEmpty());
}

bool TProjPasswF::matches(const QString& entry) const {
    const QString& stored = model_.EinstData.ProjPassw;
    // Without a stored password only an empty entry matches; there is no hash to compare with, and
    // any typed text is refused.
    if (stored.isEmpty()) return entry.isEmpty();
    return CheckPasswordAgainstStored(entry, stored);
}

void TProjPasswF::passwordTyped() { newBt_->setEnabled(matches(passwEd_->text())); }

void TProjPasswF::pressNewPassword() {
    panel_->show();
    newPasswEd_->clear();
    confirmPasswEd_->clear();
    newPasswEd_->setFocus();
}

void TProjPasswF::pressTakeOver() {
    const QString entry = newPasswEd_->text().trimmed();
    // An empty new password deletes the stored one, and the repeat field is not looked at. The
    // current-password field is cleared too, so that a following OK matches the now empty
    // password.
    if (entry.isEmpty()) {
        model_.EinstData.ProjPassw.clear();
        if (!passwEd_->text().isEmpty())
            prompts_.showMessage(MessageKind::Information, QStringLiteral("Kennwort gelöscht."));
        passwEd_->clear();
        panel_->hide();
        return;
    }
    // Counted after trimming: "abc " has 3 characters left and is refused. The panel stays open
    // here, so the entry can be extended.
    if (entry.size() < 4) {
        prompts_.showMessage(MessageKind::Warning,
                             QStringLiteral("Ungültiges Kennwort, das Kennwort muss mindestens 4 Zeichen haben."));
        return;
    }
    // The repeat is trimmed like the entry, so stray blanks at the ends do not count as a
    // difference. On a mismatch the stored hash is untouched and the panel closes.
    if (entry != confirmPasswEd_->text().trimmed()) {
        prompts_.showMessage(MessageKind::Warning,
                             QStringLiteral("Die Kennwörter stimmen nicht überein, Kennwort nicht angelegt oder geändert"));
        panel_->hide();
        return;
    }
    model_.EinstData.ProjPassw = HashProjectPassword(entry);
    panel_->hide();
    prompts_.showMessage(MessageKind::Warning,
                         QStringLiteral("Neues Kennwort akzeptiert, das Projekt muss gespeichert werden damit das "
                                        "Kennwort aktiviert wird."));
    // The field now holds the password that matches the new hash, so OK can be pressed without
    // typing it again.
    passwEd_->setText(entry);
}

void TProjPasswF::pressOk() {
    passwEd_->setText(passwEd_->text().trimmed());
    if (!matches(passwEd_->text())) {
        prompts_.showMessage(MessageKind::Warning, QStringLiteral("Falsches Kennwort"));
        return;
    }
    accept();
}

bool TProjPasswF::execute(ProjectModel& model, UserPrompts& prompts, QWidget* parent, bool fromMenu) {
    TProjPasswF dialog(model, prompts, parent);
    const bool ok = ExecModal(dialog) == QDialog::Accepted;
    // With fromMenu false the changed flag is left alone, so merely asking for the password does
    // not mark the project.
    if (ok && fromMenu) model.ProjectChanged = true;
    return ok;
}

} // namespace quintor
