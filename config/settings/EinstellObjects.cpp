// The objects and macros pages of the settings window.
#include "config/model/ObjectOperations.h"
#include "config/model/ObjectReferences.h"
#include "config/settings/EinstellF.h"
#include "config/settings/ProjectEdits.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

// Builds the page's controls as children of page and wires them. No enabled state is set here:
// clicks and row changes in the list go to UpdateButtons for that.
QWidget* TEinstellF::buildObjectsPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    ObjLB = new QListWidget(page);
    // Sorting means a row in this list says nothing about the index in model_.ObjList, so the
    // handlers take the row's text and look the object up with indexOf.
    ObjLB->setSortingEnabled(true);
    ObjLB->setToolTip(QStringLiteral("Alle Objekte des Projekts"));
    ObjLB->installEventFilter(this);
    ShowUnusedObjCB = new QCheckBox(QStringLiteral("&Unbenutzte Objekte anzeigen"), page);
    ModulSelBtn = new QPushButton(QStringLiteral("&Modulauswahl"), page);
    RelObjBtn = new QPushButton(QStringLiteral("Be&züge anzeigen"), page);
    ObjBearbBtn = new QPushButton(QStringLiteral("B&earbeiten"), page);
    ObjBearbBtn->setToolTip(QStringLiteral("Das Objekt mit seinem Makro bearbeiten (nur mit dem Recht für Makros)"));
    ObjEditStdBt = new QPushButton(QStringLiteral("&Bearbeiten"), page);
    ObjEditStdBt->setToolTip(QStringLiteral("Das Objekt bearbeiten"));
    NewObjBtn = new QPushButton(QStringLiteral("&Neues Objekt"), page);
    RenameObjBtn = new QPushButton(QStringLiteral("&Umbenennen"), page);
    DeleteObjBtn = new QPushButton(QStringLiteral("&Löschen"), page);
    DeleteObjBtn->setAutoDefault(false); // Return never deletes
    CopyBt = new QPushButton(QStringLiteral("&Kopieren"), page);
    TypDefBtn = new QPushButton(QStringLiteral("&Typdefinition"), page);
    SpecialMacrosBt = new QPushButton(QStringLiteral("&Spezielle Objekte"), page);
    SpecPanel = new QLabel(page);
    SpecPanel->setFixedSize(12, 12);
    SpecPanel->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signals, so mouse events on this small panel reach the window through
    // the event filter.
    SpecPanel->installEventFilter(this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {NewObjBtn, ObjBearbBtn, ObjEditStdBt, RenameObjBtn, DeleteObjBtn, CopyBt, RelObjBtn,
                           ModulSelBtn, TypDefBtn, SpecialMacrosBt})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(SpecPanel);
    grid->addWidget(ObjLB, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(ShowUnusedObjCB, 1, 0);
    grid->setColumnStretch(0, 1);

    // Both signals are needed: a click on the row that is already current emits no
    // currentRowChanged, and a move by keyboard or by code emits no itemClicked.
    connect(ObjLB, &QListWidget::itemClicked, this, [this] { UpdateButtons(); });
    connect(ObjLB, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // The double click takes the same way as ObjBearbBtn and so has to respect its enabled state.
    // ObjEditStdBt runs the same handler but has no say here.
    connect(ObjLB, &QListWidget::itemDoubleClicked, this, [this] {
        if (ObjBearbBtn->isEnabled()) ObjBearbBtnClick();
    });
    connect(ShowUnusedObjCB, &QCheckBox::toggled, this, [this] { FillObjLb(); });
    connect(NewObjBtn, &QPushButton::clicked, this, &TEinstellF::NewObjBtnClick);
    connect(ObjBearbBtn, &QPushButton::clicked, this, &TEinstellF::ObjBearbBtnClick);
    connect(ObjEditStdBt, &QPushButton::clicked, this, &TEinstellF::ObjBearbBtnClick);
    connect(RenameObjBtn, &QPushButton::clicked, this, &TEinstellF::RenameObjBtnClick);
    connect(DeleteObjBtn, &QPushButton::clicked, this, &TEinstellF::DeleteObjBtnClick);
    connect(CopyBt, &QPushButton::clicked, this, &TEinstellF::CopyBtClick);
    connect(RelObjBtn, &QPushButton::clicked, this, &TEinstellF::RelObjBtnClick);
    // Slots connected directly have finished when emit returns, so the refill then shows what they
    // changed in the object list.
    connect(ModulSelBtn, &QPushButton::clicked, this, [this] {
        emit moduleWindowRequested(pos());
        FillObjLb();
    });
    // With the hook unset, && stops before the call and the click does nothing. The result of the
    // dialog is not used.
    connect(TypDefBtn, &QPushButton::clicked, this,
            [this] { hooks_.openDialog && hooks_.openDialog(DialogNames::TypeDefinitions); });
    connect(SpecialMacrosBt, &QPushButton::clicked, this,
            [this] { hooks_.openDialog && hooks_.openDialog(DialogNames::SpecialObjects); });
    return page;
}

QWidget* TEinstellF::buildMacroPage() {
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    MakroLB = new QListWidget(page);
    MakroLB->setSortingEnabled(true);
    MakroLB->setToolTip(QStringLiteral("Liste der erstellten Makros"));
    MakroLB->installEventFilter(this);
    NewMakroBtn = new QPushButton(QStringLiteral("&Neues Makro"), page);
    EditMakroBtn = new QPushButton(QStringLiteral("Makro &bearbeiten"), page);
    RenameMakroBtn = new QPushButton(QStringLiteral("Makro &umbenennen"), page);
    DelMakroBtn = new QPushButton(QStringLiteral("Makro &löschen"), page);
    DelMakroBtn->setAutoDefault(false); // Return never deletes
    MacroTimesBtn = new QPushButton(QStringLiteral("Ausführungs&zeiten"), page);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {NewMakroBtn, EditMakroBtn, RenameMakroBtn, DelMakroBtn, MacroTimesBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    row->addWidget(MakroLB, 1);
    row->addLayout(buttons);
    // Enables the commands that need a selected macro, leaving out those listed in later_.
    // ApplyAccessRights has to come last, so that whatever it sets overrules the enabling just
    // done.
    connect(MakroLB, &QListWidget::itemClicked, this, [this] {
        for (QPushButton* b : {EditMakroBtn, RenameMakroBtn, DelMakroBtn})
            if (!later_.contains(b)) b->setEnabled(true);
        ApplyAccessRights();
    });
    // This does not look at EditMakroBtn's enabled state; EditMakroBtnClick tests the access mask
    // itself.
    connect(MakroLB, &QListWidget::itemDoubleClicked, this, [this] { EditMakroBtnClick(); });
    connect(NewMakroBtn, &QPushButton::clicked, this, &TEinstellF::NewMakroBtnClick);
    connect(EditMakroBtn, &QPushButton::clicked, this, &TEinstellF::EditMakroBtnClick);
    connect(RenameMakroBtn, &QPushButton::clicked, this, &TEinstellF::RenameMakroBtnClick);
    connect(DelMakroBtn, &QPushButton::clicked, this, &TEinstellF::DelMakroBtnClick);
    // The project counts as changed only when the dialog hook returns true; an unset hook leaves
    // the flag alone.
    connect(MacroTimesBtn, &QPushButton::clicked, this, [this] {
        if (hooks_.openDialog && hooks_.openDialog(DialogNames::MacroTimes)) model_.ProjectChanged = true;
    });
    return page;
}

// Returns an empty string when no row is current, which the callers treat as "nothing selected".
QString TEinstellF::selectedObject() const {
    const QListWidgetItem* item = ObjLB->currentItem();
    return item ? item->text() : QString();
}

// MatchFixedString ignores case, so "lampe" also finds "Lampe". When nothing matches, the current
// row stays as it was; callers that want no leftover selection clear it first.
void TEinstellF::selectObject(const QString& name) {
    const QList<QListWidgetItem*> found = ObjLB->findItems(name, Qt::MatchFixedString);
    if (!found.isEmpty()) ObjLB->setCurrentItem(found.first());
}

// Rebuilds the list from the model and keeps the selection by name, since row numbers shift when
// entries come, go or are renamed.
void TEinstellF::FillObjLb() {
    const QString before = selectedObject();
    ObjLB->clear();
    for (int i = 0; i < model_.ObjList.count(); ++i) {
        const TPSObj* obj = model_.ObjList.object(i);
        // Entries without an object are skipped; unused objects appear only while the check box is
        // ticked.
        if (obj && (obj->Used || ShowUnusedObjCB->isChecked())) ObjLB->addItem(model_.ObjList.text(i));
    }
    if (ObjLB->count() > 0) ObjLB->setCurrentRow(0);
    // Row 0 is the choice only if nothing was selected before. Otherwise it is cleared again, so
    // that an earlier object now deleted, renamed or filtered out leaves no selection instead of
    // silently selecting a different object.
    if (!before.isEmpty()) {
        ObjLB->setCurrentItem(nullptr);
        selectObject(before);
    }
    UpdateButtons();
}

// Macros have no list of their own: they are the used objects in ObjList whose HdwTyp and
// InternObj are both 0. Unlike FillObjLb this does not restore the selection, so callers that need
// it must set it again afterwards.
void TEinstellF::FillMakroLb() {
    MakroLB->clear();
    for (int i = 0; i < model_.ObjList.count(); ++i) {
        const TPSObj* obj = model_.ObjList.object(i);
        if (obj && obj->HdwTyp == 0 && obj->InternObj == 0 && obj->Used)
            MakroLB->addItem(model_.ObjList.text(i));
    }
}

void TEinstellF::NewObjBtnClick() {
    QString name;
    // The hook delivers the new name through its argument and false for a cancelled dialog. The
    // name is needed below to select the new entry.
    if (hooks_.newObject) {
        if (!hooks_.newObject(name)) return;
    } else {
        // Until the new-object dialog lands: a plain on/off object of the entered name.
        if (!model_.prompts().inputText(QStringLiteral("Eingabe"), QStringLiteral("Name des neuen Objekts"), name, 2,
                                        64) ||
            name.trimmed().isEmpty())
            return;
        name = name.trimmed();
        if (!CreateObj(model_, name, true, true)) return;
    }
    FillObjLb();
    FillMakroLb();
    // FillObjLb has just restored the former selection. Without clearing it, a new object that the
    // list does not show would leave the former one selected as if it were the new one.
    ObjLB->setCurrentItem(nullptr);
    selectObject(name);
    UpdateButtons();
    emit objectsChanged();
}

void TEinstellF::ObjBearbBtnClick() {
    if (!hooks_.openObjectEditor) return;
    editSelectedObject([this](const PPSObj& object) { hooks_.openObjectEditor(object, 0, 0); });
}

// Reports a missing selection, then hands the object's OwnP to open and compares the state before
// and after. The lists are refilled only on a rename or removal, so a plain edit leaves them and
// their selection untouched.
void TEinstellF::editSelectedObject(const std::function<void(const PPSObj&)>& open) {
    const QString name = selectedObject();
    if (name.isEmpty()) {
        error(SettingsTexts::noEntrySelected());
        return;
    }
    const int index = model_.ObjList.indexOf(name);
    if (index < 0) return;
    TPSObj* obj = model_.ObjList.object(index);
    // A copy is needed because the editor may change ObjNam in the object itself; the comparison
    // after open would otherwise have nothing to compare with.
    const QString nameBefore = obj->ObjNam;
    open(obj->OwnP);
    if (!obj->OwnP || obj->ObjNam != nameBefore) {
        FillObjLb();
        FillMakroLb();
    }
}

void TEinstellF::RenameObjBtnClick() {
    const QString entry = selectedObject();
    if (entry.isEmpty()) {
        error(SettingsTexts::noEntrySelected());
        return;
    }
    QString text = entry;
    const bool ok = model_.prompts().inputText(QStringLiteral("Eingabe"), QStringLiteral("Neuer Objektname:"), text,
                                               2, 32);
    QString newName = entry;
    if (ok) {
        // The typed text is turned into an object name first, and the emptiness test applies to
        // that result, not to the raw input.
        newName = MakeObjName(text);
        if (newName.isEmpty()) {
            error(SettingsTexts::noNameEntered());
            return;
        }
        const QString oldName = MakeObjName(entry);
        // The name may already be in the list because it is the object's own. A change of case
        // alone therefore passes: from "lampe" to "Lampe" the comparison gives 0, while the name
        // of a different object is refused.
        if (model_.ObjList.contains(newName) && newName.compare(oldName, Qt::CaseInsensitive) != 0) {
            error(SettingsTexts::objectExists());
            newName = entry;
        } else if (const int index = model_.ObjList.indexOf(oldName); index >= 0) {
            TPSObj* obj = model_.ObjList.object(index);
            // A description that merely repeats the name follows the rename; one of its own stays.
            // This must run before RenameObject, while ObjNam still holds the old name.
            if (obj->ObjDescr == obj->ObjNam) obj->ObjDescr = newName;
            RenameObject(model_, *obj, newName);
            // The object carries the form made by MakeObjName, but its list entry shows the text
            // as typed. newName takes that text too, because selectObject searches the displayed
            // texts.
            model_.ObjList.setText(index, text);
            newName = text;
        }
    }
    FillObjLb();
    ObjLB->setCurrentItem(nullptr);
    selectObject(newName);
    FillMakroLb();
    model_.ProjectChanged = true;
    emit objectsChanged();
}

void TEinstellF::DeleteObjBtnClick() {
    const QString name = selectedObject();
    if (name.isEmpty()) {
        error(SettingsTexts::noEntrySelected());
        return;
    }
    // Remembers the row above the deleted one, before the refill loses it. Deleting row 3 of 5
    // gives 2, and deleting row 0 stays at 0 instead of becoming -1.
    const int row = qMax(0, ObjLB->currentRow() - 1);
    const int index = model_.ObjList.indexOf(name);
    if (index < 0) return;
    TPSObj* obj = model_.ObjList.object(index);
    bool mayGo = true;
    // With the hook set, its answer alone decides about references; the second argument is true
    // here and false where RelObjBtnClick merely displays them. Without it, a single user found by
    // ObjectUsers is enough to keep the object.
    if (hooks_.showReferences) {
        mayGo = hooks_.showReferences(name, true);
    } else if (const QStringList users = ObjectUsers(model_, obj->ObjNam); !users.isEmpty()) {
        // Until the references window lands: the users are named and the object stays.
        error(SettingsTexts::objectInUse() + QStringLiteral(":\n") + users.join(u'\n'));
        mayGo = false;
    }
    if (!mayGo) return;
    // Objects with DeviceP set need the unlocking by SpecPanelDblClick, even when nothing refers
    // to them.
    if (obj->DeviceP && !UnlockObjDelete) {
        error(SettingsTexts::deviceObject());
        return;
    }
    DeleteObject(model_, name);
    FillObjLb();
    // FillObjLb looked for the deleted name and left nothing selected, so the neighbouring row is
    // chosen here. qMin keeps it within a list that may have become shorter, and an empty list is
    // left out.
    if (ObjLB->count() > 0) ObjLB->setCurrentRow(qMin(row, ObjLB->count() - 1));
    FillMakroLb();
    UpdateButtons();
    emit objectsChanged();
}

// Both steps are needed: the button must be enabled to be clicked, and the flag lets
// DeleteObjBtnClick pass its DeviceP test. The reference check still applies.
void TEinstellF::SpecPanelDblClick() {
    DeleteObjBtn->setEnabled(true);
    UnlockObjDelete = true;
}

void TEinstellF::CopyBtClick() {
    const int index = model_.ObjList.indexOf(selectedObject());
    // Ends without a message when the selection has no entry in the model or no copy hook is set.
    if (index < 0 || !hooks_.copyObject) return;
    hooks_.copyObject(model_.ObjList.object(index)->OwnP);
    ObjLB->clear();
    ObjLB->addItems(model_.ObjList.texts());
    emit objectsChanged();
}

void TEinstellF::RelObjBtnClick() {
    const QString name = selectedObject();
    if (name.isEmpty()) {
        error(SettingsTexts::noObjectSelected());
        return;
    }
    // The same hook as for deleting, but with false and its result ignored: this command displays
    // references and decides nothing.
    if (hooks_.showReferences) {
        hooks_.showReferences(name, false);
        return;
    }
    const int index = model_.ObjList.indexOf(name);
    // The index is tested before the object is touched; a name missing from the model counts as
    // having no users.
    const QStringList users = index < 0 ? QStringList() : ObjectUsers(model_, model_.ObjList.object(index)->ObjNam);
    // The plus binds tighter than the conditional, so the joined users belong to the second text
    // only.
    model_.prompts().showMessage(MessageKind::Information,
                                 users.isEmpty() ? QStringLiteral("Keine Bezüge für %1").arg(name)
                                                 : QStringLiteral("Bezüge für %1:\n").arg(name) + users.join(u'\n'));
}

void TEinstellF::NewMakroBtnClick() {
    QString name;
    if (!model_.prompts().inputText(QStringLiteral("Eingabe"), QStringLiteral("Name des Makros"), name, 2, 64) ||
        name.trimmed().isEmpty())
        return;
    name = name.trimmed();
    // The reserved name is refused in any mix of upper and lower case, before an object is
    // created.
    if (name.compare(SettingsTexts::presenceSimulation(), Qt::CaseInsensitive) == 0) {
        error(SettingsTexts::reservedName());
        return;
    }
    const PPSObj cell = CreateObj(model_, MakeObjName(name), true, false);
    if (!cell) return;
    // Set before the lists are refilled and objectsChanged is emitted, so that listeners already
    // find the new object marked as 'M'.
    cell->ObjArt = u'M';
    FillObjLb();
    FillMakroLb();
    // The search uses the name the object was created with, which may differ from what was typed.
    const QList<QListWidgetItem*> found = MakroLB->findItems(MakeObjName(name), Qt::MatchFixedString);
    if (!found.isEmpty()) MakroLB->setCurrentItem(found.first());
    model_.ProjectChanged = true;
    emit objectsChanged();
}

void TEinstellF::EditMakroBtnClick() {
    // A set bit means locked: mask 0x30 gives 0x10 and ends here, mask 0x20 gives 0 and goes on.
    // The test is needed because a double click gets here without the button.
    if (AccessMask & 0x10) return;
    // With no current macro the first one is taken, so the message below appears only for an empty
    // list.
    if (!MakroLB->currentItem() && MakroLB->count() > 0) MakroLB->setCurrentRow(0);
    const int row = MakroLB->currentRow();
    if (row < 0) {
        error(SettingsTexts::noEntrySelected());
        return;
    }
    const int index = model_.ObjList.indexOf(MakroLB->currentItem()->text());
    if (index < 0) return;
    const PPSObj cell = model_.ObjList.object(index)->OwnP;
    // The object editor on its macro page; the menu macro editor where there is none.
    if (hooks_.openObjectEditor) hooks_.openObjectEditor(cell, 2, 0);
    else if (hooks_.openMacroEditor) hooks_.openMacroEditor(cell);
    FillMakroLb();
    // The refill dropped the selection. If the last of five macros was at row 4 and has gone,
    // qMin(4, 3) selects row 3.
    if (MakroLB->count() > 0) MakroLB->setCurrentRow(qMin(row, MakroLB->count() - 1));
}

// A cancelled or blank input and a refused name return before anything is altered, so the lists
// and the changed flag stay as they are.
void TEinstellF::RenameMakroBtnClick() {
    const QListWidgetItem* item = MakroLB->currentItem();
    if (!item) {
        error(SettingsTexts::noEntrySelected());
        return;
    }
    // The text is copied because FillMakroLb deletes the list items; item must not be used after
    // the refill.
    const QString entry = item->text();
    QString text = entry;
    if (!model_.prompts().inputText(QStringLiteral("Eingabe"), QStringLiteral("Neuer Makroname:"), text, 2, 64) ||
        text.trimmed().isEmpty())
        return;
    const QString newName = MakeObjName(text.trimmed());
    const QString oldName = MakeObjName(entry);
    // Object names stay unique: the macro rename refuses a name in use as the object rename does.
    if (model_.ObjList.contains(newName) && newName.compare(oldName, Qt::CaseInsensitive) != 0) {
        error(SettingsTexts::objectExists());
        return;
    }
    if (newName.compare(SettingsTexts::presenceSimulation(), Qt::CaseInsensitive) == 0) {
        error(SettingsTexts::reservedName());
        return;
    }
    if (const int index = model_.ObjList.indexOf(oldName); index >= 0) {
        RenameObject(model_, *model_.ObjList.object(index), newName);
        model_.ProjectChanged = true;
    }
    FillObjLb();
    FillMakroLb();
    const QList<QListWidgetItem*> found = MakroLB->findItems(newName, Qt::MatchFixedString);
    if (!found.isEmpty()) MakroLB->setCurrentItem(found.first());
    emit objectsChanged();
}

// Follows DeleteObjBtnClick in its reference check and choice of the next row, but does not test
// DeviceP.
void TEinstellF::DelMakroBtnClick() {
    const QListWidgetItem* item = MakroLB->currentItem();
    if (!item) {
        error(SettingsTexts::noEntrySelected());
        return;
    }
    const QString name = item->text();
    const int index = model_.ObjList.indexOf(name);
    if (index < 0) return;
    if (hooks_.showReferences) {
        if (!hooks_.showReferences(name, true)) return;
    } else if (const QStringList users = ObjectUsers(model_, model_.ObjList.object(index)->ObjNam);
               !users.isEmpty()) {
        error(SettingsTexts::macroInUse() + QStringLiteral(":\n") + users.join(u'\n'));
        return;
    }
    // Must be read before the refill. Deleting row 3 of 4 gives 2, and with three macros left
    // qMin(2, 2) selects the new last row.
    const int row = qMax(0, MakroLB->currentRow() - 1);
    DeleteObject(model_, name);
    FillObjLb();
    FillMakroLb();
    if (MakroLB->count() > 0) MakroLB->setCurrentRow(qMin(row, MakroLB->count() - 1));
    model_.ProjectChanged = true;
    emit objectsChanged();
}

} // namespace quintor
