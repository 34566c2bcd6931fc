/*
 * Edits a project's user-defined types, their ordered states and one picture per state. The
 * constructor moves the user types from TypDefList into Entry objects, to which the list items
 * hold raw pointers; returnTypes hands them back once. Choosing a type runs TypBoxClick, which
 * fills the state list and then calls TypZustLBClick for the picture. After a state is added,
 * deleted or moved, rebuildTypInfo rewrites the type's text from the rows. Picture texts are kept
 * in TypPictList under the type's name and count states from 1, so deleting or moving a row must
 * adjust them too.
 */
#include "config/viewedit/TypDefF.h"

#include "common/qt/Named.h"
#include "config/model/ObjectEditing.h"
#include "config/model/UserTypes.h"
#include "config/viewedit/DialogHooks.h"
#include "controls/ImageWidget.h"
#include "controls/ModalRun.h"
#include "controls/ReturnButton.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {
QString noEntry() { return u"Kein Eintrag ausgewählt"_s; }
} // namespace

TTypDefF::TTypDefF(ProjectModel& m, PictureHook choosePicture, QWidget* parent)
    : QDialog(parent), model_(m), choosePicture_(std::move(choosePicture)) {
    setWindowTitle(u"Typendefinition"_s);
    setMinimumSize(468, 280);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"Typen"_s, this), 0, 0);
    TypBox = new QListWidget(this);
    TypBox->setSortingEnabled(true);
    grid->addWidget(TypBox, 1, 0);
    auto* typeButtons = new QHBoxLayout;
    NeuTypBtn = Named(new QPushButton(u"&Neu"_s, this), u"NeuTypBtn"_s);
    DelTypBtn = Named(new QPushButton(u"&Löschen"_s, this), u"DelTypBtn"_s);
    DelTypBtn->setAutoDefault(false); // Return never deletes
    typeButtons->addWidget(NeuTypBtn);
    typeButtons->addWidget(DelTypBtn);
    grid->addLayout(typeButtons, 2, 0);

    grid->addWidget(new QLabel(u"Zustände"_s, this), 0, 1);
    TypZustLB = new QListWidget(this);
    grid->addWidget(TypZustLB, 1, 1);
    ZustPnl = new QWidget(this);
    auto* panel = new QGridLayout(ZustPnl);
    panel->setContentsMargins(0, 0, 0, 0);
    NeuZustBtn = Named(new QPushButton(u"N&eu"_s, ZustPnl), u"NeuZustBtn"_s);
    DltZustBtn = Named(new QPushButton(u"Lö&schen"_s, ZustPnl), u"DltZustBtn"_s);
    ZustUpBtn = Named(new QToolButton(ZustPnl), u"ZustUpBtn"_s);
    ZustUpBtn->setArrowType(Qt::UpArrow);
    ZustUpBtn->setToolTip(u"Zustand hochschieben"_s);
    ZustDownBtn = Named(new QToolButton(ZustPnl), u"ZustDownBtn"_s);
    ZustDownBtn->setArrowType(Qt::DownArrow);
    ZustDownBtn->setToolTip(u"Zustand runterschieben"_s);
    ZustBitBtn = Named(new QPushButton(u"&Bildsymbol"_s, ZustPnl), u"ZustBitBtn"_s);
    ZustBitDelBtn = Named(new QPushButton(u"En&tfernen"_s, ZustPnl), u"ZustBitDelBtn"_s);
    // Both picture buttons stay off until a state is selected; removing also needs that state to
    // have a picture.
    ZustBitBtn->setEnabled(false);
    ZustBitDelBtn->setEnabled(false);
    panel->addWidget(NeuZustBtn, 0, 0);
    panel->addWidget(DltZustBtn, 0, 1);
    panel->addWidget(ZustUpBtn, 0, 2);
    panel->addWidget(ZustDownBtn, 0, 3);
    panel->addWidget(ZustBitBtn, 1, 0);
    panel->addWidget(ZustBitDelBtn, 1, 1);
    grid->addWidget(ZustPnl, 2, 1);

    auto* right = new QVBoxLayout;
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setFixedSize(84, 84);
    TypIm = new ImageWidget(frame);
    TypIm->setGeometry(2, 2, 80, 80);
    TypIm->setStretch(true);
    right->addWidget(frame, 0, Qt::AlignHCenter);
    BitmapFileLb = new QLabel(this);
    BitmapFileLb->setFixedWidth(110);
    right->addWidget(BitmapFileLb);
    right->addStretch(1);
    OKBtn = new QPushButton(u"OK"_s, this);
    right->addWidget(OKBtn);
    grid->addLayout(right, 1, 2, 2, 1);

    connect(TypBox, &QListWidget::currentRowChanged, this, [this] { TypBoxClick(); });
    connect(TypZustLB, &QListWidget::currentRowChanged, this, [this] { TypZustLBClick(); });
    connect(NeuTypBtn, &QPushButton::clicked, this, &TTypDefF::NeuTypBtnClick);
    connect(DelTypBtn, &QPushButton::clicked, this, &TTypDefF::DelTypBtnClick);
    connect(NeuZustBtn, &QPushButton::clicked, this, &TTypDefF::NeuZustBtnClick);
    connect(DltZustBtn, &QPushButton::clicked, this, &TTypDefF::DltZustBtnClick);
    connect(ZustUpBtn, &QToolButton::clicked, this, &TTypDefF::ZustUpBtnClick);
    connect(ZustDownBtn, &QToolButton::clicked, this, &TTypDefF::ZustDownBtnClick);
    connect(ZustBitBtn, &QPushButton::clicked, this, &TTypDefF::ZustBitBtnClick);
    connect(ZustBitDelBtn, &QPushButton::clicked, this, &TTypDefF::ZustBitDelBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Return is OK wherever the focus is; "Neu" and the others take a click or Space.
    SetReturnButton(*this, OKBtn);

    // User types move into the window; built-in ones are shown reserved.
    for (int i = model_.TypDefList.count() - 1; i >= 0; --i) {
        // The loop runs from the end because takeAt shifts the later entries: taking out index 5
        // leaves 4 and below where they were. The display order does not depend on it, as TypBox
        // sorts.
        const TStrObj* t = model_.TypDefList.object(i);
        auto e = std::make_unique<Entry>();
        e->name = model_.TypDefList.text(i);
        if (t && t->Art == ArtUserDefined) {
            e->own.reset(model_.TypDefList.takeAt(i));
        } else {
            // Only borrowed: the object remains in TypDefList and must stay there as long as the
            // window shows it.
            e->builtIn = t;
            e->reserved = true;
        }
        addEntry(std::move(e), false);
    }
    // These names have no definition behind them, so both own and builtIn stay null; TypBoxClick
    // recognises them by that.
    for (const QString& name : ReservedTypeListNames()) {
        auto e = std::make_unique<Entry>();
        e->name = name;
        e->reserved = true;
        addEntry(std::move(e), false);
    }
    TypBox->setCurrentRow(0);
    // Called directly as well, since an empty list has no row to change to and would send no
    // signal.
    TypBoxClick();
}

// The child widgets are destroyed later, by the base class, so returnTypes can still read TypBox
// here.
TTypDefF::~TTypDefF() { returnTypes(); }

bool TTypDefF::execute(ProjectModel& m, FileDialogService& files, const QString& bitmapDir, QWidget* parent) {
    // Declared before the form so that it outlives it: the form keeps a hook made from this
    // chooser.
    PictureChooser chooser(files, bitmapDir, parent);
    TTypDefF form(m, ModalPictureChooser(chooser, m.EinstData.SysLibBMP), parent);
    ExecModal(form);
    return true;
}

// OK, Escape and the title bar's close button all end here, so edits are kept whichever way the
// window closes. The types go back first, so that code reacting to the dialog's finished signal
// finds TypDefList complete.
void TTypDefF::done(int result) {
    returnTypes();
    QDialog::done(result);
}

void TTypDefF::returnTypes() {
    // done and the destructor both call this; the flag makes the second call do nothing.
    if (returned_) return;
    returned_ = true;
    // In list order, as the window shows them.
    for (int row = 0; row < TypBox->count(); ++row) {
        auto* e = reinterpret_cast<Entry*>(TypBox->item(row)->data(Qt::UserRole).value<quintptr>());
        // release passes ownership to TypDefList. Reserved entries have no own object and are
        // passed over, as they never left the list.
        if (e && e->own) model_.TypDefList.add(e->name, e->own.release());
    }
}

void TTypDefF::addEntry(std::unique_ptr<Entry> e, bool select) {
    auto* item = new QListWidgetItem(e->reserved ? e->name + UserTypeTexts::reservedSuffix() : e->name);
    // The pointer stays valid when entries_ grows, because the vector moves the unique_ptrs and
    // not the Entry objects. It must not outlive the entry, so whoever erases an entry removes its
    // item first.
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(e.get())));
    entries_.push_back(std::move(e));
    TypBox->addItem(item);
    if (select) TypBox->setCurrentItem(item);
}

TTypDefF::Entry* TTypDefF::current() const {
    QListWidgetItem* item = TypBox->currentItem();
    return item ? reinterpret_cast<Entry*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// Returns false and leaves the selection alone when no entry has this text.
bool TTypDefF::selectType(const QString& text) {
    const auto found = TypBox->findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    TypBox->setCurrentItem(found.first());
    return true;
}

QString TTypDefF::typeName() const {
    const Entry* e = current();
    return e ? e->name : QString();
}

QString TTypDefF::fileLabel() const { return BitmapFileLb->text(); }

bool TTypDefF::error(const QString& text) {
    model_.prompts().showMessage(MessageKind::Error, text);
    return false;
}

// Disabling the remove button here keeps it in step with the empty picture; TypZustLBClick enables
// it again once it finds one.
void TTypDefF::clearPicture() {
    TypIm->setPicture(QImage());
    BitmapFileLb->clear();
    ZustBitDelBtn->setEnabled(false);
}

void TTypDefF::TypBoxClick() {
    const Entry* e = current();
    // Clearing and filling would otherwise trigger TypZustLBClick on a half-built list; it is
    // called once at the end instead.
    const QSignalBlocker block(TypZustLB);
    TypZustLB->clear();
    clearPicture();
    ZustBitBtn->setEnabled(false);
    // A reserved name without a definition has no states to show, so even the remembered state
    // text is emptied.
    if (!e || (e->reserved && !e->builtIn)) {
        ZustPnl->hide();
        DelTypBtn->setEnabled(false);
        aktTypInfoB_.clear();
        return;
    }
    const bool user = e->own != nullptr;
    // For a built-in type with a definition the states are listed, but the panel for changing them
    // is hidden.
    ZustPnl->setVisible(user);
    DelTypBtn->setEnabled(user);
    // After returnTypes a user entry has neither pointer, hence the empty string as last resort.
    aktTypInfoB_ = user ? e->own->s : (e->builtIn ? e->builtIn->s : QString());
    TypZustLB->addItems(StateNames(aktTypInfoB_));
    if (TypZustLB->count() > 0) TypZustLB->setCurrentRow(0);
    TypZustLBClick();
}

void TTypDefF::TypZustLBClick() {
    clearPicture();
    const int row = TypZustLB->currentRow();
    if (row < 0) return;
    if (const TStrObj* pict = model_.TypPictList.find(typeName())) {
        // Rows count from 0 and picture numbers from 1, so row 2 asks for the picture of state 3.
        const QString pictureRef = StatePicture(pict->s, row + 1);
        if (!pictureRef.isEmpty()) {
            LoadImage(pictureRef, *TypIm, model_.EinstData.SysLibBMP);
            ZustBitDelBtn->setEnabled(true);
            // A reference starting with R gets no file name; for others the first character is a
            // mark and the name follows it. Long names are shortened in the middle to fit the
            // label.
            const QString file = pictureRef.startsWith(u'R') ? QString() : pictureRef.mid(1);
            BitmapFileLb->setText(BitmapFileLb->fontMetrics().elidedText(file, Qt::ElideMiddle, BitmapFileLb->width()));
        }
    }
    ZustBitBtn->setEnabled(true);
}

// Takes the rows of TypZustLB as the truth, so it must run after they have changed. Types that are
// not the user's own are left untouched.
void TTypDefF::rebuildTypInfo() {
    Entry* e = current();
    if (!e || !e->own) return;
    QStringList states;
    for (int i = 0; i < TypZustLB->count(); ++i)
        states << TypZustLB->item(i)->text();
    e->own->s = UserTypInfo(e->name, states);
    aktTypInfoB_ = e->own->s;
}

void TTypDefF::NeuTypBtnClick() {
    model_.ProjectChanged = true;
    const QSignalBlocker block(TypZustLB);
    TypZustLB->clear();
    clearPicture();
    QString name;
    if (!model_.prompts().inputText(u"Neuer Typ"_s, u"Bezeichnung"_s, name, 3, 64) || name.trimmed().isEmpty())
        return;
    name = name.trimmed();
    // TypDefList alone is not enough, since the user types were moved out of it into entries_.
    // These are compared without regard to case, so "pump" is refused when "Pump" exists.
    bool taken = IsRefusedTypeName(name) || model_.TypDefList.contains(name);
    for (const auto& e : entries_)
        taken = taken || e->name.compare(name, Qt::CaseInsensitive) == 0;
    if (taken) {
        error(UserTypeTexts::exists());
        return;
    }
    auto e = std::make_unique<Entry>();
    e->name = name;
    e->own = std::make_unique<TStrObj>(name, ArtUserDefined);
    addEntry(std::move(e), true);
    TypBoxClick();
}

void TTypDefF::DelTypBtnClick() {
    Entry* e = current();
    if (!e) {
        error(noEntry());
        return;
    }
    if (!e->own) return; // built-in types stay
    model_.ProjectChanged = true;
    const int row = TypBox->currentRow();
    // The pictures are stored by type name; left behind, they would turn up again on a new type of
    // the same name.
    if (const int i = model_.TypPictList.indexOf(e->name); i >= 0) model_.TypPictList.removeAt(i);
    if (const int i = model_.TypDefList.indexOf(e->name); i >= 0) model_.TypDefList.removeAt(i);
    // The item goes before the entry, because removing it can change the current row and run
    // TypBoxClick, which must not meet a pointer to a freed entry. After the erase below, e is no
    // longer valid.
    delete TypBox->takeItem(row);
    std::erase_if(entries_, [e](const auto& p) { return p.get() == e; });
    // The following type moves up into the selection. Deleting row 4 of five leaves four rows and
    // selects row 3; with none left the result is -1, no selection.
    TypBox->setCurrentRow(qMin(row, TypBox->count() - 1));
    TypBoxClick();
}

void TTypDefF::NeuZustBtnClick() {
    model_.ProjectChanged = true;
    if (!current() || !current()->own) {
        error(noEntry());
        return;
    }
    QString state;
    if (!model_.prompts().inputText(u"Neuer Zustand:"_s, u"Bezeichnung"_s, state, 3, 32) || state.trimmed().isEmpty())
        return;
    // ';' separates the entries of the state text.
    TypZustLB->addItem(state.trimmed().remove(u';'));
    rebuildTypInfo();
}

void TTypDefF::DltZustBtnClick() {
    model_.ProjectChanged = true;
    const int row = TypZustLB->currentRow();
    if (row < 0 || !current() || !current()->own) {
        error(noEntry());
        return;
    }
    if (TStrObj* pict = model_.TypPictList.find(typeName())) {
        // Done while row still names the deleted state, so that the pictures of later states
        // follow their new numbers.
        DeleteStateRenumber(pict->s, row + 1);
        // A type without any picture keeps no record in TypPictList.
        if (pict->s.isEmpty()) model_.TypPictList.removeAt(model_.TypPictList.indexOf(typeName()));
    }
    {
        const QSignalBlocker block(TypZustLB);
        delete TypZustLB->takeItem(row);
    }
    clearPicture();
    rebuildTypInfo();
}

void TTypDefF::ZustUpBtnClick() {
    const int row = TypZustLB->currentRow();
    // The first state has nowhere to go, and built-in types are not reordered.
    if (row < 1 || !current() || !current()->own) return;
    // The pictures travel with their states: moving row 2 up exchanges the pictures of states 3
    // and 2.
    if (TStrObj* pict = model_.TypPictList.find(typeName())) SwapStatePictures(pict->s, row + 1, row);
    // Taking and inserting the row would change the selection several times; the picture is
    // refreshed once at the end.
    const QSignalBlocker block(TypZustLB);
    TypZustLB->insertItem(row - 1, TypZustLB->takeItem(row));
    TypZustLB->setCurrentRow(row - 1);
    rebuildTypInfo();
    TypZustLBClick();
}

void TTypDefF::ZustDownBtnClick() {
    const int row = TypZustLB->currentRow();
    if (row < 0 || row >= TypZustLB->count() - 1 || !current() || !current()->own) return;
    if (TStrObj* pict = model_.TypPictList.find(typeName())) SwapStatePictures(pict->s, row + 1, row + 2);
    const QSignalBlocker block(TypZustLB);
    // The target index applies after the row has been taken out: from A, B, C, taking A leaves B,
    // C, and inserting at 1 gives B, A, C.
    TypZustLB->insertItem(row + 1, TypZustLB->takeItem(row));
    TypZustLB->setCurrentRow(row + 1);
    rebuildTypInfo();
    TypZustLBClick();
}

void TTypDefF::ZustBitBtnClick() {
    model_.ProjectChanged = true;
    const int row = TypZustLB->currentRow();
    if (row < 0 || !choosePicture_) return;
    const TStrObj* pict = model_.TypPictList.find(typeName());
    // The hook receives the present reference and replaces it with the choice. One character or
    // less is only a mark without a picture and counts as no choice.
    QString pictureRef = pict ? StatePicture(pict->s, row + 1) : QString();
    if (!choosePicture_(pictureRef) || pictureRef.size() <= 1) return;
    QString text = pict ? pict->s : QString();
    SetTypeStatePicture(text, typeName(), row + 1, pictureRef);
    // The first picture of a type creates its record; later ones replace the text of the existing
    // record.
    if (TStrObj* existing = model_.TypPictList.find(typeName())) existing->s = text;
    else model_.TypPictList.add(typeName(), new TStrObj(text, ArtUserDefined));
    // Loads the new picture into the preview and enables the remove button.
    TypZustLBClick();
}

void TTypDefF::ZustBitDelBtnClick() {
    model_.ProjectChanged = true;
    const int row = TypZustLB->currentRow();
    TStrObj* pict = model_.TypPictList.find(typeName());
    if (row >= 0 && pict) {
        RemoveTypeStatePicture(pict->s, row + 1);
        // Removing the last picture also removes the record, as when a state is deleted.
        if (pict->s.isEmpty()) model_.TypPictList.removeAt(model_.TypPictList.indexOf(typeName()));
    }
    clearPicture();
}

} // namespace quintor
