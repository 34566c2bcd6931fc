/*
 * Lists object representations as rows, shows the states and pictures of the current row, and
 * returns the chosen text. The caller hands in the current representation first, then calls
 * SetType, which rebuilds the list, and reads the result after OK. Each row carries an index into
 * entries_, and current() turns it back into an entry whose text lives either there or in the
 * model's UsrBMPList. A row change refills the states and picture through TypPictLBClick, and a
 * state change swaps the picture through ZustLBClick. Filling the lists runs with signals blocked,
 * so these handlers and userChose_ react to a changed selection, not to rebuilding.
 */
#include "config/viewedit/GetBitmapF.h"

#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/model/ObjectEditing.h"
#include "config/model/TypeTables.h"
#include "config/model/UserTypes.h"
#include "controls/ImageWidget.h"
#include "controls/ReturnButton.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// The states of a built-in type string: code 1 or 2 two states, code 20 with
// '/' its count, any other none; state i is the text of "i:" up to '>'.
QStringList builtInStates(const QString& typeString) {
    // A second field of "20/3" gives base 20 and three states, read from the keys "1:", "2:" and
    // "3:"; a code that is not a number counts as 0 and gives none.
    const QString code = GetSepField(2, typeString);
    const int base = ParseIntText(GetCharField(1, code, u'/')).value_or(0);
    const int count = base == 1 || base == 2 ? 2
                      : base == 20           ? ParseIntText(GetCharField(2, code, u'/')).value_or(0)
                                             : 0;
    QStringList states;
    for (int i = 1; i <= count; ++i)
        states << GetKeyField(QString::number(i) + u':', typeString).section(u'>', 0, 0);
    return states;
}

} // namespace

TGetBitmapF::TGetBitmapF(ProjectModel& m, PictureHook choosePicture, const QString& bitmapDir, QWidget* parent)
    : QDialog(parent), model_(m), choosePicture_(std::move(choosePicture)), bitmapDir_(bitmapDir) {
    setWindowTitle(u"Objekttyp / Objektdarstellung auswählen"_s);
    resize(560, 380);
    auto* grid = new QGridLayout(this);
    TypPictLB = new QListWidget(this);
    grid->addWidget(TypPictLB, 0, 0, 6, 1);
    grid->addWidget(new QLabel(u"Zustände"_s, this), 0, 1);
    ZustLB = new QListWidget(this);
    grid->addWidget(ZustLB, 1, 1);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setFixedSize(120, 120);
    Image = new ImageWidget(frame);
    // 2 + 116 + 2 = 120, so the picture leaves the sunken border of the frame visible.
    Image->setGeometry(2, 2, 116, 116);
    Image->setStretch(true);
    grid->addWidget(frame, 1, 2, Qt::AlignCenter);
    ChgBMP = new QPushButton(u"&Bild ändern"_s, this);
    ChgBMP->setObjectName(u"ChgBMP"_s);
    MoreBmpsBtn = new QPushButton(u"&Mehr anzeigen"_s, this);
    NewTypViewBtn = new QPushButton(u"Darstellungstyp &kopieren"_s, this);
    NewTypViewBtn->setObjectName(u"NewTypViewBtn"_s);
    DelTypViewBtn = new QPushButton(u"Darstellungstyp &löschen"_s, this);
    DelTypViewBtn->setAutoDefault(false); // Return never deletes
    DelTypViewBtn->setObjectName(u"DelTypViewBtn"_s);
    NewTypViewBtn->setEnabled(false);
    DelTypViewBtn->setEnabled(false);
    grid->addWidget(ChgBMP, 2, 1);
    grid->addWidget(MoreBmpsBtn, 2, 2);
    grid->addWidget(NewTypViewBtn, 3, 1);
    grid->addWidget(DelTypViewBtn, 3, 2);
    auto* hint = new QLabel(u"Bitte beachten: Durch die Auswahl eines neuen Bildsymbols ändert sich die Darstellung "
                            u"in allen Ansichten und je nach Symbol auch der Objekttyp"_s,
                            this);
    hint->setWordWrap(true);
    grid->addWidget(hint, 4, 1, 1, 2);
    auto* ok = new QPushButton(u"&OK"_s, this);
    ok->setObjectName(u"OKBtn"_s);
    auto* cancel = new QPushButton(u"&Abbruch"_s, this);
    grid->addWidget(ok, 6, 1);
    grid->addWidget(cancel, 6, 2);
    connect(TypPictLB, &QListWidget::currentRowChanged, this, [this] { TypPictLBClick(); });
    connect(ZustLB, &QListWidget::currentRowChanged, this, [this] { ZustLBClick(); });
    connect(ChgBMP, &QPushButton::clicked, this, &TGetBitmapF::ChgBMPClick);
    connect(MoreBmpsBtn, &QPushButton::clicked, this, &TGetBitmapF::MoreBmpsBtnClick);
    connect(NewTypViewBtn, &QPushButton::clicked, this, &TGetBitmapF::NewTypViewBtnClick);
    connect(DelTypViewBtn, &QPushButton::clicked, this, &TGetBitmapF::DelTypViewBtnClick);
    connect(ok, &QPushButton::clicked, this, &TGetBitmapF::OKBtnClick);
    // Both signals are needed: a click on the row that is already current changes no row, yet it
    // counts as a pick.
    connect(TypPictLB, &QListWidget::currentRowChanged, this, [this] { userChose_ = true; });
    connect(TypPictLB, &QListWidget::itemClicked, this, [this] { userChose_ = true; });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return is OK wherever the focus is; "Bild ändern" and the others take a click or Space.
    SetReturnButton(*this, ok);
}

// The row stores its index in entries_, not a pointer, because push_back may move the entries. The
// index stays right as long as entries_ is only appended to or cleared together with the list.
void TGetBitmapF::addEntry(const QString& shown, Entry e) {
    entries_.push_back(std::move(e));
    auto* item = new QListWidgetItem(shown);
    item->setData(Qt::UserRole, static_cast<int>(entries_.size()) - 1);
    TypPictLB->addItem(item);
}

// The pointer leads into entries_ and holds only until the next addEntry or SetType. Null means
// that no row is current.
TGetBitmapF::Entry* TGetBitmapF::current() {
    const QListWidgetItem* item = TypPictLB->currentItem();
    if (!item) return nullptr;
    const int i = item->data(Qt::UserRole).toInt();
    return i >= 0 && i < static_cast<int>(entries_.size()) ? &entries_[size_t(i)] : nullptr;
}

QString TGetBitmapF::entryText(int row) const {
    const QListWidgetItem* item = TypPictLB->item(row);
    if (!item) return {};
    const int i = item->data(Qt::UserRole).toInt();
    return i >= 0 && i < static_cast<int>(entries_.size()) ? entries_[size_t(i)].value() : QString();
}

// With several rows of the same text the first one wins. A change of row made here sends the same
// signals as a pick by the user, so it sets userChose_ too.
bool TGetBitmapF::selectEntry(const QString& shown) {
    const auto found = TypPictLB->findItems(shown, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    TypPictLB->setCurrentItem(found.first());
    return true;
}

// Returns false in every case, so a caller can report and fail in one statement.
bool TGetBitmapF::error(const QString& text) {
    model_.prompts().showMessage(MessageKind::Error, text);
    return false;
}

void TGetBitmapF::ClearAll() {
    const QSignalBlocker block(TypPictLB);
    TypPictLB->clear();
    entries_.clear();
    // MoreBmpsBtnClick switches the button off and SetType leaves it alone, so this is where it
    // comes back.
    MoreBmpsBtn->setEnabled(true);
}

// Rebuilds the rows in a fixed order: the object's current representation, built-in sets, user
// representations and, for type 10000 only, the pictures of user-defined types. Type 10000 lists
// everything regardless of the mask. Afterwards no row is current until showEvent or the user
// picks one.
void TGetBitmapF::SetType(int typeId, std::uint32_t mask) {
    aktGesTypMaske_ = 0;
    aktTypId_ = typeId;
    DelTypViewBtn->setEnabled(false);
    {
        const QSignalBlocker block(TypPictLB);
        TypPictLB->clear();
        entries_.clear();
    }
    const QSignalBlocker block(TypPictLB);
    if (!AktTypInfoB.isEmpty()) addEntry(u"Aktuell: "_s + GetSepField(2, AktTypInfoB), Entry{AktTypInfoB});
    for (const TZustInfoRec& e : model_.ZustInfoRecs) {
        // A set is listed by type number, or for any type other than 0 when its own number is 9001
        // to 9999; the masks are compared only if neither applies.
        bool listed = typeId == 10000;
        listed = listed || (typeId != 0 && e.TypID != 0 && e.TypID == typeId);
        listed = listed || (typeId != 0 && e.TypID >= 9001 && e.TypID <= 9999);
        if (!listed && mask != 0 && e.Typmaske != 0) {
            const std::uint32_t both = e.Typmaske & mask;
            // A set with bit 0x10000000 needs a further match beyond that bit: 0x10000004 against
            // mask 0x10000004 is listed, against 0x10000002 it is not. A set without the bit needs
            // one shared bit if the mask is below 0x10000000, so 0x6 matches 0x4; for a larger
            // mask it must cover every bit.
            if (e.Typmaske & 0x10000000u) listed = both > 0x10000000u;
            else if (mask < 0x10000000u) listed = both != 0;
            else listed = both == mask;
        }
        if (!listed) continue;
        // Collects the bits of all listed sets, also of those without a Typ that get no row.
        // NewTypViewBtnClick writes the sum into a copied representation.
        aktGesTypMaske_ |= e.Typmaske;
        if (!e.Typ.isEmpty()) addEntry(e.BMPBez, Entry{u"S;"_s + e.BMPBez + u';' + PictureText(e)});
    }
    for (int i = 0; i < model_.UsrBMPList.count(); ++i) {
        TStrObj* u = model_.UsrBMPList.object(i);
        if (!u) continue;
        // Reads back the number NewTypViewBtnClick wrote after the "U". The entry must cover the
        // whole mask: "U6" is listed for mask 2 but not for mask 8, and mask 0 accepts every
        // entry.
        const std::uint32_t userMask = ParseUIntText(GetSepField(1, u->s).mid(1)).value_or(0);
        if (typeId == 10000 || (userMask & mask) == mask) addEntry(model_.UsrBMPList.text(i), Entry{QString(), u});
    }
    if (typeId == 10000)
        for (int i = 0; i < model_.TypPictList.count(); ++i) {
            const TStrObj* p = model_.TypPictList.object(i);
            const TStrObj* def = model_.TypDefList.find(model_.TypPictList.text(i));
            if (p && def && def->Art == ArtUserDefined)
                addEntry(model_.TypPictList.text(i), Entry{u"X;"_s + model_.TypPictList.text(i) + u';' + p->s});
        }
}

void TGetBitmapF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Selecting the first row fills the states and the picture through its signal, but the same
    // signal sets userChose_. The old value is put back so that OK can still tell this from a
    // pick.
    if (TypPictLB->count() > 0 && !TypPictLB->currentItem()) {
        // Shown chosen, not chosen.
        const bool chose = userChose_;
        TypPictLB->setCurrentRow(0);
        userChose_ = chose;
    }
}

void TGetBitmapF::showSpec(const QString& pictureRef) {
    // The old picture goes first, so an empty reference leaves the field blank.
    Image->setPicture(QImage());
    if (!pictureRef.isEmpty()) LoadImage(pictureRef, *Image, bitmapDir_);
}

void TGetBitmapF::TypPictLBClick() {
    {
        const QSignalBlocker block(ZustLB);
        ZustLB->clear();
    }
    NewTypViewBtn->setEnabled(false);
    DelTypViewBtn->setEnabled(false);
    Image->setPicture(QImage());
    Entry* e = current();
    if (!e) return;
    const QString text = e->value();
    // The type is the first field of the representation, and so the third of the whole text;
    // taking off two fields leaves the representation itself.
    const QString type = GetSepField(3, text);
    QStringList states;
    // A user representation can always go, also one copied from a built-in set.
    if (e->user) DelTypViewBtn->setEnabled(true);
    // Only a type found in TypList can be copied; for one from TypDefList the copy button stays
    // off.
    if (const TStrObj* builtIn = model_.TypList.find(type)) {
        NewTypViewBtn->setEnabled(true);
        states = builtInStates(builtIn->s);
    } else {
        if (const TStrObj* def = model_.TypDefList.find(type)) {
            states = StateNames(def->s);
        } else if (text.startsWith(u"O;"_s)) {
            return;
        } else {
            error(u"Typ %1 nicht gefunden"_s.arg(type));
            return;
        }
    }
    const QSignalBlocker block(ZustLB);
    ZustLB->addItems(states);
    showSpec(StatePicture(SepFieldRest(SepFieldRest(text)), 1));
    // Signals are still blocked here, so ZustLBClick does not run; the line above has already
    // shown state 1.
    if (ZustLB->count() > 0 && ZustLB->currentRow() < 0) ZustLB->setCurrentRow(0);
}

void TGetBitmapF::ZustLBClick() {
    const Entry* e = current();
    const int row = ZustLB->currentRow();
    if (!e || row < 0) return;
    // Rows count from 0, states from 1.
    showSpec(StatePicture(SepFieldRest(SepFieldRest(e->value())), row + 1));
}

void TGetBitmapF::ChgBMPClick() {
    Entry* e = current();
    const int row = ZustLB->currentRow();
    if (!e || row < 0 || !choosePicture_) return;
    // A reference, so the new text lands where the entry lives: for a user entry that is the
    // object in UsrBMPList itself.
    QString& text = e->value();
    const QString head = GetSepField(1, text) + u';' + GetSepField(2, text) + u';';
    QString representation = SepFieldRest(SepFieldRest(text));
    QString pictureRef = StatePicture(representation, row + 1);
    // The picker receives the present reference and replaces it in place; a result of one
    // character or less counts as no picture.
    if (!choosePicture_(pictureRef) || pictureRef.size() <= 1) return;
    SetObjectStatePicture(representation, row + 1, pictureRef);
    text = head + representation;
    showSpec(pictureRef);
}

void TGetBitmapF::NewTypViewBtnClick() {
    Entry* e = current();
    if (!e) return;
    QString name;
    for (;;) {
        if (!model_.prompts().inputText(u"Eingabe"_s, u"Name für Darstellungstyp:"_s, name, 1, 32)) return;
        // ';' separates the fields of the entry text, so it may not occur in a name: "a;b" becomes
        // "ab". A name with nothing left ends the command, a duplicate asks again.
        name = name.trimmed().remove(u';');
        if (name.isEmpty()) return;
        if (!model_.UsrBMPList.contains(name)) break;
        error(u"Dieser Eintrag existiert schon"_s);
    }
    if (!model_.TypList.contains(GetSepField(3, e->value()))) return;
    // Copied out before addEntry, which may move the entries and leave e dangling.
    const QString representation = SepFieldRest(SepFieldRest(e->value()));
    auto* user = new TStrObj(u"U"_s + QString::number(aktGesTypMaske_) + u';' + name + u';' + representation, 0);
    model_.UsrBMPList.add(name, user);
    addEntry(name, Entry{QString(), user});
    // The new row is the last one; making it current shows it and counts it as chosen.
    TypPictLB->setCurrentRow(TypPictLB->count() - 1);
    model_.ProjectChanged = true;
}

void TGetBitmapF::MoreBmpsBtnClick() {
    const std::uint32_t mask =
        aktTypId_ > 0 ? 0xFFFFFFFFu : (aktGesTypMaske_ & 0x10000000u) ? 0x1FFFFFFFu : 0x0FFFFFFFu;
    // The current representation gets its row again, since SetType builds it from AktTypInfoB.
    // Type 10000 already lists everything, so the button goes off.
    SetType(10000, mask);
    MoreBmpsBtn->setEnabled(false);
}

void TGetBitmapF::DelTypViewBtnClick() {
    Entry* e = current();
    if (!e) {
        error(u"Kein Eintrag ausgewählt"_s);
        return;
    }
    if (!e->user) {
        error(u"Standard-Definitionen können nicht gelöscht werden, nur selbst erstellte Einträge können gelöscht "
              u"werden"_s);
        return;
    }
    Image->setPicture(QImage());
    const int at = model_.UsrBMPList.indexOfObject(e->user);
    // Cleared before the object leaves UsrBMPList, so value() falls back to the entry's own text.
    // The slot stays in entries_, which keeps the indexes held by the other rows valid.
    e->user = nullptr; // the entry row goes with it
    if (at >= 0) model_.UsrBMPList.removeAt(at);
    // takeItem hands the item over to the caller, who must delete it.
    delete TypPictLB->takeItem(TypPictLB->currentRow());
    model_.ProjectChanged = true;
}

void TGetBitmapF::OKBtnClick() {
    // Without a current representation the first row is only shown chosen: OK without
    // a pick chooses nothing.
    if (!userChose_ && AktTypInfoB.isEmpty()) {
        accept();
        return;
    }
    const Entry* e = current();
    // Drops only the kind: "S;name;representation" comes back as "name;representation". An
    // untouched "Aktuell" row returns this way too, with pictures changed in it. The setter
    // expects a kind again, so set the text anew before another run.
    AktTypInfoB = e ? SepFieldRest(e->value()) : QString();
    accept();
}

} // namespace quintor
