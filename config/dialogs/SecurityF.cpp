/*
 * Edits one password level at a time on copies of the model's password and mask arrays. ShowLevel
 * loads a level into the ticks and remembers its index in mrkIdx_; StoreLevel writes the ticks and
 * a typed password back to that index. A change of level and OK both run StoreLevel first and stop
 * when it refuses the entry. OK then copies both arrays to the model, whereas pressDeleteAll
 * clears the model directly and closes with result 2. Closing any other way leaves the model as it
 * was.
 */
#include "config/dialogs/SecurityF.h"

#include "config/model/PasswordHash.h"
#include "config/model/ProjectModel.h"
#include "controls/ModalRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quintor {

namespace {
// The position of a caption is its bit number in a level's mask, so reordering them would give
// stored masks another meaning.
const char16_t* const kBitCaptions[TSecurityF::BitCount] = {
    u"Modulfenster", u"Modulkonfiguration", u"Modulsymbole und Ansichten", u"Einstellungen/Schnittstelle",
    u"Makros",       u"Objekteinstellungen", u"Druckfunktion",             u"Zeit-Tabellen"};
} // namespace

TSecurityF::TSecurityF(ProjectModel& model, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), model_(model), prompts_(prompts), pw_(model.EinstData.PW), code_(model.EinstData.PWCode) {
    setWindowTitle(QStringLiteral("Sicherheit"));
    auto* grid = new QGridLayout(this);
    pwBox_ = new QComboBox(this);
    pwBox_->addItems({QStringLiteral("Normal"), QStringLiteral("Kennwort 1"), QStringLiteral("Kennwort 2"),
                      QStringLiteral("Kennwort 3")});
    passwEdt_ = new QLineEdit(this);
    passwEdt_->setEchoMode(QLineEdit::Password);
    passwEdt_->setMaxLength(64);
    adminLb_ = new QLabel(QStringLiteral("Administrator-Kennwort"), this);
    auto* removeBt = new QPushButton(QStringLiteral("Kennwort &entfernen"), this);
    removeBt->setAutoDefault(false); // Return never deletes
    grid->addWidget(pwBox_, 0, 0);
    grid->addWidget(adminLb_, 1, 0);
    grid->addWidget(passwEdt_, 2, 0);
    grid->addWidget(removeBt, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Geschützt:"), this), 3, 0);
    for (int i = 0; i < BitCount; ++i) {
        bits_[static_cast<size_t>(i)] = new QCheckBox(QString::fromUtf16(kBitCaptions[i]), this);
        grid->addWidget(bits_[static_cast<size_t>(i)], 4 + i, 0, 1, 2);
    }
    auto* buttons = new QDialogButtonBox(this);
    auto* deleteAll = buttons->addButton(QStringLiteral("Kennwortschutz komplett &löschen"),
                                         QDialogButtonBox::DestructiveRole);
    deleteAll->setAutoDefault(false); // Return never deletes
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    grid->addWidget(buttons, 4 + BitCount, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSecurityF::pressOk);
    connect(deleteAll, &QPushButton::clicked, this, &TSecurityF::pressDeleteAll);
    connect(removeBt, &QPushButton::clicked, this, &TSecurityF::pressRemovePassword);
    ShowLevel(0);
    // The signal activated reports a choice by the user, not a call of setCurrentIndex. It also
    // comes when the same level is picked again, which stores the entry and reloads the level.
    connect(pwBox_, &QComboBox::activated, this, &TSecurityF::chooseLevel);
}

void TSecurityF::ShowLevel(int level) {
    // StoreLevel writes to this index because the list already shows the new level when
    // chooseLevel runs.
    mrkIdx_ = level;
    ac_ = code_[static_cast<size_t>(level)];
    {
        const QSignalBlocker block(pwBox_);
        pwBox_->setCurrentIndex(level);
    }
    // A stored password is never shown: the edit stays empty and says whether one is set.
    passwEdt_->clear();
    passwEdt_->setPlaceholderText(pw_[static_cast<size_t>(level)].isEmpty() ? QStringLiteral("kein Kennwort")
                                                                            : QStringLiteral("Kennwort gesetzt"));
    // Bit i belongs to box i: a mask of 5 (1 + 4) ticks boxes 0 and 2 and clears the rest.
    for (int i = 0; i < BitCount; ++i)
        bits_[static_cast<size_t>(i)]->setChecked((ac_ & (1 << i)) != 0);
    adminLb_->setVisible(level == 0);
}

bool TSecurityF::StoreLevel() {
    // An entry of blanks alone counts as empty. The length is checked before anything is written,
    // so a refusal leaves the level's mask and password as they were.
    const QString entry = passwEdt_->text().trimmed();
    if (entry.size() > SecurityPasswordMaxLength) {
        prompts_.showMessage(MessageKind::Error, QStringLiteral("Das Kennwort darf höchstens %1 Zeichen haben.")
                                                     .arg(SecurityPasswordMaxLength));
        return false;
    }
    ac_ = 0;
    for (int i = 0; i < BitCount; ++i)
        if (bits_[static_cast<size_t>(i)]->isChecked()) ac_ |= 1 << i;
    code_[static_cast<size_t>(mrkIdx_)] = ac_;
    if (!entry.isEmpty()) pw_[static_cast<size_t>(mrkIdx_)] = HashProjectPassword(entry);
    passwEdt_->clear();
    return true;
}

void TSecurityF::chooseLevel(int level) {
    if (!StoreLevel()) {
        const QSignalBlocker block(pwBox_);
        // Back to the level whose ticks and entry are still in the window.
        pwBox_->setCurrentIndex(mrkIdx_);
        return;
    }
    ShowLevel(level);
}

void TSecurityF::pressRemovePassword() {
    // Clears the copy, so the model keeps its password until OK. The typed text goes too, as
    // StoreLevel would otherwise set it as the new password.
    pw_[static_cast<size_t>(mrkIdx_)].clear();
    passwEdt_->clear();
    passwEdt_->setPlaceholderText(QStringLiteral("kein Kennwort"));
}

void TSecurityF::pressOk() {
    if (!StoreLevel()) return;
    model_.EinstData.PW = pw_;
    model_.EinstData.PWCode = code_;
    model_.ProjectChanged = true;
    accept();
}

void TSecurityF::pressDeleteAll() {
    for (size_t i = 0; i < 4; ++i) {
        model_.EinstData.PW[i].clear();
        model_.EinstData.PWCode[i] = 0;
    }
    model_.ProjectChanged = true;
    // 2 differs from Accepted (1) and Rejected (0), so execute can tell the deletion from a
    // cancel.
    done(2);
}

bool TSecurityF::execute(ProjectModel& model, UserPrompts& prompts, int& accessMask, QWidget* parent) {
    TSecurityF dialog(model, prompts, parent);
    const int result = ExecModal(dialog);
    if (result == QDialog::Accepted || result == 2) accessMask = 0;
    return result == QDialog::Accepted || result == 2;
}

} // namespace quintor
