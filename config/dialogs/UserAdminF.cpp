/*
 * Lets the user edit a working copy of the project's users and writes it back in one go. The
 * constructor copies each user's password and view rights into data roles of his list entry;
 * showUser unpacks the entry of the chosen row into the password field and the ticked view list,
 * and edits there are packed back into the current entry. The view list therefore has to show the
 * current user whenever StoreUserViews runs. While a list is being filled, showing_ holds back
 * that storing. pressOk rebuilds UserList from the entries.
 */
#include "config/dialogs/UserAdminF.h"

#include "config/model/ProjectModel.h"
#include "config/model/UserRights.h"
#include "controls/ModalRun.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

namespace {
// The copies of a user's fields travel with his list entry (also when dragged).
constexpr int PasswRole = Qt::UserRole + 1;
// Holds the packed text that ParseUserViews reads and ComposeUserViews writes; a view named Haus
// with input allowed is "Haus:1&", without input "Haus:0&".
constexpr int ViewsRole = Qt::UserRole + 2;
} // namespace

// Fills the widgets first and connects the signals last, so nothing is written back to the entries
// during the set-up. For the same reason the first user has to be shown by hand.
TUserAdminF::TUserAdminF(ProjectModel& model, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), model_(model), prompts_(prompts) {
    setWindowTitle(QStringLiteral("Benutzerverwaltung Lumara"));
    auto* grid = new QGridLayout(this);
    userLB_ = new QListWidget(this);
    // Dragging changes the row order, and pressOk adds the users in row order, so this is also how
    // the order in UserList is changed.
    userLB_->setDragDropMode(QAbstractItemView::InternalMove);
    passwEd_ = new QLineEdit(this);
    showPasswCB_ = new QCheckBox(QStringLiteral("Kennwort anzeigen"), this);
    userViewsLB_ = new QListWidget(this);
    allViewsLB_ = new QListWidget(this);
    auto* getViewBt = new QPushButton(QStringLiteral("<"), this);
    auto* delUserViewBt = new QPushButton(QStringLiteral(">"), this);
    getViewBt->setToolTip(QStringLiteral("Ansicht übernehmen"));
    delUserViewBt->setToolTip(QStringLiteral("Ansicht entfernen"));
    auto* newBt = new QPushButton(QStringLiteral("&Neu"), this);
    auto* renameBt = new QPushButton(QStringLiteral("&Umbennenen"), this);
    auto* deleteBt = new QPushButton(QStringLiteral("&Löschen"), this);
    deleteBt->setAutoDefault(false); // Return never deletes

    grid->addWidget(new QLabel(QStringLiteral("Benutzer"), this), 0, 0);
    grid->addWidget(userLB_, 1, 0, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Kennwort"), this), 0, 1);
    grid->addWidget(passwEd_, 1, 1);
    grid->addWidget(showPasswCB_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ansichten / Eingabe"), this), 3, 1);
    grid->addWidget(userViewsLB_, 4, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(getViewBt);
    middle->addWidget(delUserViewBt);
    middle->addStretch();
    grid->addLayout(middle, 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("Ansichten"), this), 3, 3);
    grid->addWidget(allViewsLB_, 4, 3);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(newBt, QDialogButtonBox::ActionRole);
    buttons->addButton(renameBt, QDialogButtonBox::ActionRole);
    buttons->addButton(deleteBt, QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    grid->addWidget(buttons, 5, 0, 1, 4);

    allViewsLB_->addItems(model_.ViewList.texts());
    for (int i = 0; i < model_.UserList.count(); ++i) {
        auto* item = new QListWidgetItem(model_.UserList.text(i), userLB_);
        if (const TUserData* u = model_.UserList.object(i)) {
            item->setData(PasswRole, u->Passw);
            item->setData(ViewsRole, u->Views);
        }
    }
    showPasswCB_->setChecked(model_.EinstData.ShowPassw);
    // The toggled signal is not connected yet, so the echo mode has to be brought in line with the
    // checkbox here.
    passwEd_->setEchoMode(showPasswCB_->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    if (userLB_->count() > 0) {
        userLB_->setCurrentRow(0);
        showUser(0);
    }

    connect(userLB_, &QListWidget::currentRowChanged, this, &TUserAdminF::showUser);
    // textEdited comes from typing, not from setText or clear; showUser can load or empty the
    // field without overwriting the password of an entry.
    connect(passwEd_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QListWidgetItem* item = userLB_->currentItem()) item->setData(PasswRole, text);
    });
    // itemChanged also fires when flags or ticks are set by code. Without the check, a half-filled
    // list would replace the user's stored views.
    connect(userViewsLB_, &QListWidget::itemChanged, this, [this] {
        if (!showing_) StoreUserViews();
    });
    connect(showPasswCB_, &QCheckBox::toggled, this,
            [this](bool on) { passwEd_->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    connect(getViewBt, &QPushButton::clicked, this, &TUserAdminF::takeViewOver);
    connect(delUserViewBt, &QPushButton::clicked, this, &TUserAdminF::removeView);
    connect(newBt, &QPushButton::clicked, this, &TUserAdminF::pressNew);
    connect(renameBt, &QPushButton::clicked, this, &TUserAdminF::pressRename);
    connect(deleteBt, &QPushButton::clicked, this, &TUserAdminF::pressDelete);
    connect(buttons, &QDialogButtonBox::accepted, this, &TUserAdminF::pressOk);
}

// A row of -1, as reported when the list has no current entry, finds no item and leaves both
// fields empty.
void TUserAdminF::showUser(int row) {
    showing_ = true;
    userViewsLB_->clear();
    passwEd_->clear();
    if (QListWidgetItem* item = userLB_->item(row)) {
        passwEd_->setText(item->data(PasswRole).toString());
        for (const ViewRight& r : ParseUserViews(item->data(ViewsRole).toString())) {
            auto* v = new QListWidgetItem(r.view, userViewsLB_);
            v->setFlags(v->flags() | Qt::ItemIsUserCheckable);
            v->setCheckState(r.input ? Qt::Checked : Qt::Unchecked);
        }
    }
    showing_ = false;
}

// Packs the whole view list anew instead of changing one view in the text. Without a current user
// there is nowhere to store it, and it does nothing.
void TUserAdminF::StoreUserViews() {
    QListWidgetItem* user = userLB_->currentItem();
    if (!user) return;
    std::vector<ViewRight> rights;
    for (int i = 0; i < userViewsLB_->count(); ++i)
        rights.push_back({userViewsLB_->item(i)->text(), userViewsLB_->item(i)->checkState() == Qt::Checked});
    user->setData(ViewsRole, ComposeUserViews(rights));
}

// The row in except is left out, so a user being renamed does not collide with himself; -1 matches
// no row and gives all names.
QStringList TUserAdminF::otherNames(int except) const {
    QStringList names;
    for (int i = 0; i < userLB_->count(); ++i)
        if (i != except) names.append(userLB_->item(i)->text());
    return names;
}

void TUserAdminF::pressNew() {
    QString name;
    if (!prompts_.inputText(QStringLiteral("Eingabe"), QStringLiteral("Neuer Benutzer"), name, 1, 24)) return;
    // Trimmed before the check, so that " anna " is refused as a duplicate of "anna".
    name = name.trimmed();
    if (const QString refusal = UserNameRefusal(name, otherNames(-1)); !refusal.isEmpty()) {
        prompts_.showMessage(MessageKind::Error, refusal);
        return;
    }
    auto* item = new QListWidgetItem(name, userLB_);
    item->setData(PasswRole, QString());
    item->setData(ViewsRole, QString());
    userLB_->setCurrentItem(item);
    // Selecting the entry reports a row change as a rule; this call fills the fields even if the
    // row number stayed the same.
    showUser(userLB_->row(item));
    model_.ProjectChanged = true;
}

void TUserAdminF::pressRename() {
    QListWidgetItem* item = userLB_->currentItem();
    if (!item) {
        prompts_.showMessage(MessageKind::Error, QStringLiteral("Kein Eintrag ausgewählt"));
        return;
    }
    QString name = item->text();
    if (!prompts_.inputText(QStringLiteral("Eingabe"), QStringLiteral("Neuer Name:"), name, 1, 64)) return;
    name = name.trimmed();
    if (const QString refusal = UserNameRefusal(name, otherNames(userLB_->row(item))); !refusal.isEmpty()) {
        prompts_.showMessage(MessageKind::Error, refusal);
        return;
    }
    // Password and views stay in the entry's roles, so they follow the user to his new name.
    item->setText(name);
    model_.ProjectChanged = true;
}

void TUserAdminF::pressDelete() {
    QListWidgetItem* item = userLB_->currentItem();
    if (!item) {
        prompts_.showMessage(MessageKind::Error, QStringLiteral("Kein Eintrag ausgewählt"));
        return;
    }
    // Destroying the item also takes it out of the list, together with the password and views it
    // carries.
    delete item;
    userViewsLB_->clear();
    passwEd_->clear();
    if (userLB_->count() > 0) {
        userLB_->setCurrentRow(0);
        showUser(0);
    }
    model_.ProjectChanged = true;
}

void TUserAdminF::takeViewOver() {
    QListWidgetItem* view = allViewsLB_->currentItem();
    if (!view || !userLB_->currentItem()) return;
    // A view may stand once in a user's list; taking it over again keeps the existing tick.
    if (!userViewsLB_->findItems(view->text(), Qt::MatchExactly).isEmpty()) return;
    // Setting flags and tick would each trigger a store; they are held back and the finished list
    // is stored once below. The view starts without input rights.
    showing_ = true;
    auto* v = new QListWidgetItem(view->text(), userViewsLB_);
    v->setFlags(v->flags() | Qt::ItemIsUserCheckable);
    v->setCheckState(Qt::Unchecked);
    showing_ = false;
    StoreUserViews();
}

void TUserAdminF::removeView() {
    QListWidgetItem* v = userViewsLB_->currentItem();
    if (!v) {
        prompts_.showMessage(MessageKind::Error, QStringLiteral("Kein Eintrag ausgewählt"));
        return;
    }
    delete v;
    // Removing an item does not raise itemChanged, so the shorter list has to be stored
    // explicitly.
    StoreUserViews();
}

void TUserAdminF::pressOk() {
    // Brings the current entry up to date before the entries are read; the old UserList may be
    // cleared because the entries hold everything needed to rebuild it.
    StoreUserViews();
    model_.UserList.clear();
    for (int i = 0; i < userLB_->count(); ++i) {
        const QListWidgetItem* item = userLB_->item(i);
        auto* u = new TUserData;
        u->Username = item->text();
        u->Passw = item->data(PasswRole).toString();
        u->Views = item->data(ViewsRole).toString();
        model_.UserList.add(item->text(), u);
    }
    model_.EinstData.ShowPassw = showPasswCB_->isChecked();
    accept();
}

bool TUserAdminF::execute(ProjectModel& model, UserPrompts& prompts, QWidget* parent) {
    TUserAdminF dialog(model, prompts, parent);
    return ExecModal(dialog) == QDialog::Accepted;
}

} // namespace quintor
