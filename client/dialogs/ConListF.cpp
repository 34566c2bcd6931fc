/*
 * Edits a connection list by emptying it and building it anew: the constructor moves the entries'
 * objects into objects_, the list box holds the names and their order, and handBack() refills the
 * caller's list when the dialog closes or is destroyed. Each list item carries an index into
 * objects_, so names can be dragged about while the objects stay put. newMode_ and editMode_
 * decide what saving does and which buttons can be used; filling_ marks field texts set by the
 * code rather than typed.
 */
#include "client/dialogs/ConListF.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumara {

namespace {
// The item's slot in objects_, not its row: after a drag, row 0 may well hold slot 2.
constexpr int kObjectRole = Qt::UserRole + 1;
}

// Keeps only a reference to the list, which must outlive the dialog because the destructor may
// still write to it. Until the dialog closes, the caller's list is empty.
TConListF::TConListF(QWidget* parent, std::vector<TConnectionEntry>& connectionList)
    : QDialog(parent), list_(connectionList) {
    setObjectName(QStringLiteral("ConListF"));
    setWindowTitle(QStringLiteral("Verbindungsliste"));
    ConnectionsLB = new QListWidget(this);
    ConnectionsLB->setObjectName(QStringLiteral("ConnectionsLB"));
    ConnectionsLB->setDragDropMode(QAbstractItemView::InternalMove);
    ModeLb = new QLabel(this);
    ModeLb->setObjectName(QStringLiteral("ModeLb"));
    ModeLb->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    ConNameEd = new QLineEdit(this);
    ConNameEd->setObjectName(QStringLiteral("ConNameEd"));
    URLEd = new QLineEdit(this);
    URLEd->setObjectName(QStringLiteral("URLEd"));
    SaveBt = new QPushButton(QStringLiteral("&Speichern"), this);
    SaveBt->setObjectName(QStringLiteral("SaveBt"));
    CancelBt = new QPushButton(QStringLiteral("&Abbrechen"), this);
    CancelBt->setObjectName(QStringLiteral("CancelBt"));
    NewBt = new QPushButton(QStringLiteral("&Neu"), this);
    NewBt->setObjectName(QStringLiteral("NewBt"));
    DeleteBt = new QPushButton(QStringLiteral("&Löschen"), this);
    DeleteBt->setObjectName(QStringLiteral("DeleteBt"));
    auto* closeBt = new QPushButton(QStringLiteral("Schließen"), this);
    // Buttons in a QDialog are auto-default, so Enter in a line edit would otherwise press one of
    // them.
    for (QPushButton* b : {SaveBt, CancelBt, NewBt, DeleteBt, closeBt})
        b->setAutoDefault(false);
    auto* form = new QFormLayout;
    form->addRow(ModeLb);
    form->addRow(QStringLiteral("Bezeichnung der Zentrale"), ConNameEd);
    form->addRow(QStringLiteral("IP-Adresse / URL der Zentrale"), URLEd);
    auto* editButtons = new QHBoxLayout;
    editButtons->addWidget(SaveBt);
    editButtons->addWidget(CancelBt);
    form->addRow(editButtons);
    auto* top = new QHBoxLayout;
    top->addWidget(ConnectionsLB, 1);
    top->addLayout(form, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(NewBt);
    bottom->addWidget(DeleteBt);
    bottom->addStretch(1);
    bottom->addWidget(closeBt);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    connect(ConnectionsLB, &QListWidget::itemClicked, this, [this] { ConnectionsLBClick(); });
    // Typing turns display into edit mode. A text set by the code (filling_) is no user change,
    // and a new entry stays new while it is typed.
    connect(ConNameEd, &QLineEdit::textChanged, this, [this] {
        if (!newMode_ && !filling_) {
            editMode_ = true;
            showMode();
        }
    });
    connect(URLEd, &QLineEdit::textChanged, this, [this] {
        if (!newMode_ && !filling_) {
            editMode_ = true;
            showMode();
        }
    });
    connect(NewBt, &QPushButton::clicked, this, &TConListF::NewBtClick);
    connect(SaveBt, &QPushButton::clicked, this, &TConListF::SaveBtClick);
    connect(CancelBt, &QPushButton::clicked, this, &TConListF::CancelBtClick);
    connect(DeleteBt, &QPushButton::clicked, this, &TConListF::DeleteBtClick);
    connect(closeBt, &QPushButton::clicked, this, &QDialog::accept);

    // FormShow: the list's own objects
    for (TConnectionEntry& entry : list_) {
        auto* item = new QListWidgetItem(entry.Name, ConnectionsLB);
        // Read before the push_back, so size() is the slot the object is about to get: 0 for the
        // first entry, 1 for the second.
        item->setData(kObjectRole, static_cast<int>(objects_.size()));
        // An entry without an object gets an empty one, so a listed item's slot can be read
        // without a null check.
        objects_.push_back(entry.Object ? std::move(entry.Object) : std::make_unique<TConObj>());
    }
    // handBack() appends, so the old entries, whose objects have been moved out, must go first.
    list_.clear();
    if (ConnectionsLB->count() > 0) {
        ConnectionsLB->setCurrentRow(0);
        ConnectionsLBClick();
    } else {
        // With nothing to show, the dialog opens ready for a first entry.
        newMode_ = true;
    }
    showMode();
}

QString TConListF::modeText() const {
    return ModeLb->text();
}

void TConListF::showMode() {
    const bool editing = newMode_ || editMode_;
    ModeLb->setText(newMode_ ? QStringLiteral("Neu") : (editMode_ ? QStringLiteral("Ändern") : QStringLiteral("Anzeigen")));
    NewBt->setEnabled(!editing);
    DeleteBt->setEnabled(!editing);
    SaveBt->setVisible(editing);
    CancelBt->setVisible(editing);
}

// Goes through the stored slot, so it stays right after dragging. Null when no item is current;
// objects_ keeps ownership.
TConObj* TConListF::selectedObject() const {
    const QListWidgetItem* item = ConnectionsLB->currentItem();
    return item ? objects_[static_cast<std::size_t>(item->data(kObjectRole).toInt())].get() : nullptr;
}

// Loads the current item into the fields and returns to display mode, dropping unsaved input.
// Other methods call it directly because selecting a row in code does not emit itemClicked.
void TConListF::ConnectionsLBClick() {
    if (ConnectionsLB->count() == 0) return;
    if (!ConnectionsLB->currentItem()) ConnectionsLB->setCurrentRow(0);
    filling_ = true;
    ConNameEd->setText(ConnectionsLB->currentItem()->text());
    URLEd->setText(selectedObject()->URL);
    filling_ = false;
    newMode_ = editMode_ = false;
    showMode();
}

// The selection in the list box is left alone, so cancelling can load the same entry again.
void TConListF::NewBtClick() {
    filling_ = true;
    ConNameEd->clear();
    URLEd->clear();
    filling_ = false;
    newMode_ = true;
    showMode();
    ConNameEd->setFocus();
}

void TConListF::SaveBtClick() {
    if (newMode_) {
        auto* item = new QListWidgetItem(ConNameEd->text(), ConnectionsLB);
        // A new object takes a new slot even if deletions left empty ones: after slot 1 of 0 to 2
        // was deleted, the next is 3.
        item->setData(kObjectRole, static_cast<int>(objects_.size()));
        objects_.push_back(std::make_unique<TConObj>(TConObj{URLEd->text()}));
    } else if (TConObj* obj = selectedObject()) {
        obj->URL = URLEd->text();
        ConnectionsLB->currentItem()->setText(ConNameEd->text());
    }
    newMode_ = editMode_ = false;
    showMode();
    const auto found = ConnectionsLB->findItems(ConNameEd->text(), Qt::MatchExactly);
    if (!found.isEmpty()) ConnectionsLB->setCurrentItem(found.first());
}

void TConListF::CancelBtClick() {
    // Cleared here as well because ConnectionsLBClick() returns early on an empty list, which
    // would leave new mode on.
    newMode_ = editMode_ = false;
    showMode();
    ConnectionsLBClick();
}

void TConListF::DeleteBtClick() {
    QListWidgetItem* item = ConnectionsLB->currentItem();
    if (item) {
        // The slot is emptied, not erased: erasing would shift the later slots and make the other
        // items' indexes wrong.
        objects_[static_cast<std::size_t>(item->data(kObjectRole).toInt())].reset();
        // Deleting a QListWidgetItem also takes it out of its list box.
        delete item;
        if (ConnectionsLB->count() > 0) ConnectionsLB->setCurrentRow(ConnectionsLB->count() - 1);
    }
    // Without the flag, clearing the fields would count as typing and leave edit mode on once the
    // last entry is gone.
    filling_ = true;
    ConNameEd->clear();
    URLEd->clear();
    filling_ = false;
    if (ConnectionsLB->currentItem()) ConnectionsLBClick();
}

// Covers a dialog destroyed without done(). The list box still exists here, since child widgets
// are deleted later, in the QWidget destructor.
TConListF::~TConListF() {
    handBack();
}

// Closing by button or by Escape ends here, so the changes are kept either way. The list is
// refilled first because QDialog::done() emits finished and lets exec() return to the caller.
void TConListF::done(int result) {
    handBack();
    QDialog::done(result);
}

void TConListF::handBack() {
    // The destructor runs after done() too; a second pass would append every name again, with
    // empty objects.
    if (!handedBack_) {
        handedBack_ = true;
        // Rows give the order, slots give the objects. A deleted entry has no row left and so
        // drops out.
        for (int i = 0; i < ConnectionsLB->count(); ++i) {
            QListWidgetItem* item = ConnectionsLB->item(i);
            auto& obj = objects_[static_cast<std::size_t>(item->data(kObjectRole).toInt())];
            list_.push_back(TConnectionEntry{item->text(), obj ? std::move(obj) : std::make_unique<TConObj>()});
        }
    }
}

} // namespace lumara
