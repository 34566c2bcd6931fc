/*
 * Edits one object in a tabbed dialog: general fields, macro, time table and visualisation.
 * loadObject takes a snapshot and fills the controls, applyStart picks the page and line to open
 * with, and setAccessMask then hides pages. Picking a type works on the object itself while the
 * dialog is open, so reject has to put the earlier state back. OKBtnClick copies the controls into
 * the object, carries out a pending rename and takes new snapshots, since the dialog stays open
 * when a macro line is refused. The RunObjDefF functions build, prepare and run the dialog.
 */
#include "config/objedit/ObjDefF.h"

#include "common/qt/QtNumbers.h"
#include "config/model/NewObject.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ObjectReferences.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/SharedHelpers.h"
#include "config/objedit/MakroPage.h"
#include "controls/ModalRun.h"
#include "controls/OkCancel.h"
#include "controls/ReturnButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {
// The input option occupies bits 8 and 9 of BitInfos, so option 1 is stored as 0x100 and option 2
// as 0x200. Shift and mask belong together.
constexpr int InputBitsShift = 8;
constexpr int InputBitsMask = 0x300;
} // namespace

// The order matters: the pages create the controls, loadObject fills them, and only then can
// applyStart select a position or line, because the memo has no text before that.
TObjDefF::TObjDefF(ProjectModel& m, const PPSObj& object, const TDefStart& start, QWidget* parent)
    : QDialog(parent), model_(m), obj_(object), start_(start) {
    setWindowTitle(u"Objekt bearbeiten"_s);
    setMinimumSize(665, 500);
    auto* column = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    ObjNamLb = new QLabel(this);
    QFont bold = ObjNamLb->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    ObjNamLb->setFont(bold);
    ChangeNameBt = new QPushButton(u"&Namen ändern"_s, this);
    // Mode 'C' takes away the rename button, so the name stays as it is.
    ChangeNameBt->setVisible(start.Mode != u'C');
    head->addWidget(ObjNamLb, 1);
    head->addWidget(ChangeNameBt);
    column->addLayout(head);
    PageControl = new QTabWidget(this);
    AllgemeinPg = buildGeneralPage();
    MakroPg = buildMacroPage();
    ZeitTabPg = placeholderPage(u"Die Zeit-Tabelle folgt in einer späteren Version."_s);
    VisuPg = placeholderPage(u"Die Seite Visualisierung folgt in einer späteren Version."_s);
    PageControl->addTab(AllgemeinPg, u"Allgemein"_s);
    PageControl->addTab(MakroPg, u"Makro"_s);
    PageControl->addTab(ZeitTabPg, u"Zeit-Tabelle"_s);
    PageControl->addTab(VisuPg, u"Visualisierung"_s);
    column->addWidget(PageControl, 1);
    const OkCancelRow buttons = BuildOkCancelRow(this, {.okFirst = true});
    OKBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    column->addLayout(buttons.layout);
    connect(ChangeNameBt, &QPushButton::clicked, this, &TObjDefF::ChangeNameBtClick);
    connect(OKBtn, &QPushButton::clicked, this, &TObjDefF::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TObjDefF::reject);

    buildOwnPages(); // time table, hardware binding (ObjDefFPages.cpp)
    // The names the tests reach the controls by.
    ObjNamLb->setObjectName(QStringLiteral("ObjNamLb"));
    ChangeNameBt->setObjectName(QStringLiteral("ChangeNameBt"));
    PageControl->setObjectName(QStringLiteral("PageControl"));
    AllgemeinPg->setObjectName(QStringLiteral("AllgemeinPg"));
    MakroPg->setObjectName(QStringLiteral("MakroPg"));
    ZeitTabPg->setObjectName(QStringLiteral("ZeitTabPg"));
    VisuPg->setObjectName(QStringLiteral("VisuPg"));
    ObjTypBox->setObjectName(QStringLiteral("ObjTypBox"));
    ObjDescrEdt->setObjectName(QStringLiteral("ObjDescrEdt"));
    VUnitLb->setObjectName(QStringLiteral("VUnitLb"));
    edVUnit->setObjectName(QStringLiteral("edVUnit"));
    StartObjCBox->setObjectName(QStringLiteral("StartObjCBox"));
    InputTypeCB->setObjectName(QStringLiteral("InputTypeCB"));
    SpecialActionLb->setObjectName(QStringLiteral("SpecialActionLb"));
    SpecialActionEd->setObjectName(QStringLiteral("SpecialActionEd"));
    pnSpecVals->setObjectName(QStringLiteral("pnSpecVals"));
    edLocation->setObjectName(QStringLiteral("edLocation"));
    edRoomCode->setObjectName(QStringLiteral("edRoomCode"));
    edTypeCode->setObjectName(QStringLiteral("edTypeCode"));
    NotActiveCB->setObjectName(QStringLiteral("NotActiveCB"));
    UnvisibleCB->setObjectName(QStringLiteral("UnvisibleCB"));
    InputExecCB->setObjectName(QStringLiteral("InputExecCB"));
    DoBeepCB->setObjectName(QStringLiteral("DoBeepCB"));
    UnUsedCB->setObjectName(QStringLiteral("UnUsedCB"));
    HistoryCB->setObjectName(QStringLiteral("HistoryCB"));
    GroupLB->setObjectName(QStringLiteral("GroupLB"));
    GroupsCB->setObjectName(QStringLiteral("GroupsCB"));
    DelGroupBt->setObjectName(QStringLiteral("DelGroupBt"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    loadObject();
    applyStart(start);
    SetViewAndVisuIdx(-2, -2); // no representation asked for: only the view list's lock
}

void TObjDefF::applyStart(const TDefStart& start) {
    // "*INIT" and "*END" consist of their macro only.
    const bool systemMacro = obj_->ObjNam == u"*INIT"_s || obj_->ObjNam == u"*END"_s;
    // Code outranks Page: a start with code 1 or 2 opens the macro page whatever page it names.
    // Page 4 opens the visualisation, and other values fall through to the general page.
    if (systemMacro || start.Code == 1 || start.Code == 2 || start.Page == 2) PageControl->setCurrentWidget(MakroPg);
    else if (start.Page == 4) PageControl->setCurrentWidget(VisuPg);
    else PageControl->setCurrentWidget(AllgemeinPg);
    if (start.Code == 1) macroPage_->selectFromPosition(start.GPos);
    if (start.Code == 2) {
        macroPage_->selectLine(start.GPos);
        if (!start.Msg.isEmpty()) macroPage_->ShowErrorPanel(start.Msg);
    }
    lineAsked_ = start.Code == 2 || (start.Code == 1 && start.GPos > 0);
    focusAtOpening();
}

// Corrects the focus that the page change has already put into the memo: without a requested line
// it belongs in the first field. On the other pages it does nothing.
void TObjDefF::focusAtOpening() {
    if (PageControl->currentWidget() != MakroPg) return;
    if (lineAsked_) macroPage_->focusMacroLines();
    else macroPage_->focusFirstField();
}

void TObjDefF::setAccessMask(int mask) {
    accessMask_ = mask;
    // Remembered before tabs are hidden, because hiding the current tab makes QTabWidget switch to
    // another one by itself.
    QWidget* wanted = PageControl->currentWidget();
    // Bit 0x10 hides the macro page and bit 0x20 the general page. With 0x10 alone and the macro
    // page wanted, the loop below ends on "Allgemein", the first tab still visible.
    PageControl->setTabVisible(PageControl->indexOf(MakroPg), !(mask & 0x10));
    PageControl->setTabVisible(PageControl->indexOf(AllgemeinPg), !(mask & 0x20));
    if (PageControl->isTabVisible(PageControl->indexOf(wanted))) {
        PageControl->setCurrentWidget(wanted);
    } else {
        for (int i = 0; i < PageControl->count(); ++i)
            if (PageControl->isTabVisible(i)) {
                PageControl->setCurrentIndex(i);
                break;
            }
    }
    lockTimeTable();
    lockTypeBox();
}

// Runs in loadObject and again in setAccessMask, because the caller's mask arrives only after the
// constructor has finished.
void TObjDefF::lockTypeBox() { ObjTypBox->setEnabled(!TypeBoxLocked(*obj_, accessMask_)); }

// Must run after ObjTypBoxChange, which refills the start-value box and sets its enabled state. A
// lock without a text leaves the shown value alone and only disables the box.
void TObjDefF::lockStartValue() {
    const StartValueLock lock = StartValueRule(*obj_);
    if (!lock.locked) return;
    StartObjCBox->setEnabled(false);
    if (lock.text) {
        if (StartObjCBox->isEditable()) StartObjCBox->setEditText(*lock.text);
        else StartObjCBox->setCurrentText(*lock.text);
    }
}

void TObjDefF::showEvent(QShowEvent* event) {
    // Return is OK on every page ("Namen ändern" and the pages' buttons only by a
    // click or Space); the memos keep it for their lines.
    SetReturnButton(*this, OKBtn);
    QDialog::showEvent(event);
    // The macro page opens with the memo focused when a line was asked for (and is
    // still selected), with its first field focused otherwise.
    focusAtOpening();
}

QWidget* TObjDefF::buildMacroPage() {
    macroPage_ = new TMakroPage(model_, obj_, this);
    // The menu editor writes into the object, so the general page has to be refreshed from it;
    // otherwise OK would write the old description and unit back.
    macroPage_->setAfterMenuEditor([this] {
        // The menu editor may make the macro a button with a description.
        ObjTypBox->setCurrentIndex(ObjTypBox->findText(obj_->ObjTyp));
        ObjDescrEdt->setText(obj_->ObjDescr);
        edVUnit->setText(obj_->VUnit);
    });
    // Runs on a click on a tab as well as on a page change from code. Opening the macro page
    // therefore focuses the memo first, and callers that want another field set the focus
    // afterwards.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == MakroPg) macroPage_->focusMacroLines();
        lockTimeTable();
    });
    return macroPage_;
}

QWidget* TObjDefF::placeholderPage(const QString& text) {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}

QWidget* TObjDefF::buildGeneralPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    ObjTypBox = new QComboBox(page);
    QStringList types = NewObjectTypes(model_);
    types.sort(Qt::CaseInsensitive);
    types.removeDuplicates();
    ObjTypBox->addItems(types);
    auto* fields = new QFormLayout;
    ObjDescrEdt = new QLineEdit(page);
    ObjDescrEdt->installEventFilter(this);
    edVUnit = new QLineEdit(page);
    VUnitLb = new QLabel(u"Einheit"_s, page);
    StartObjCBox = new QComboBox(page);
    // Editable because objects other than switches take free text here; ObjTypBoxChange adds state
    // names only for a switch.
    StartObjCBox->setEditable(true);
    InputTypeCB = new QComboBox(page);
    // The position of an entry is the value stored in BitInfos. Reordering them would change the
    // meaning of objects already saved.
    InputTypeCB->addItems({u"Standard"_s, u"Eingabe sperren"_s, u"Eingabe sperren für Apps"_s});
    fields->addRow(u"Typ"_s, ObjTypBox);
    fields->addRow(u"Bezeichnung"_s, ObjDescrEdt);
    fields->addRow(VUnitLb, edVUnit);
    fields->addRow(u"Startwert"_s, StartObjCBox);
    fields->addRow(u"Eingabeoptionen"_s, InputTypeCB);
    SpecialActionLb = new QLabel(u"Reset-Zeit in Sekunden"_s, page);
    SpecialActionEd = new QLineEdit(page);
    fields->addRow(SpecialActionLb, SpecialActionEd);
    pnSpecVals = new QWidget(page);
    auto* specialForm = new QFormLayout(pnSpecVals);
    specialForm->setContentsMargins(0, 0, 0, 0);
    edLocation = new QLineEdit(pnSpecVals);
    edRoomCode = new QLineEdit(pnSpecVals);
    edTypeCode = new QLineEdit(pnSpecVals);
    edTypeCode->setToolTip(u"Auswahlnummer des Objekts bei Steuerung überTelefon oder Terminalschalter"_s);
    specialForm->addRow(u"Raum"_s, edLocation);
    specialForm->addRow(u"Raumcode"_s, edRoomCode);
    specialForm->addRow(u"Typencode"_s, edTypeCode);
    // Hidden until a double click on the description field shows it (see eventFilter). Its fields
    // are loaded and stored even while hidden.
    pnSpecVals->hide();
    auto* checks = new QVBoxLayout;
    NotActiveCB = new QCheckBox(u"&Deaktivieren beim Start"_s, page);
    UnvisibleCB = new QCheckBox(u"&Unsichtbar beim Start"_s, page);
    InputExecCB = new QCheckBox(u"&Ausführen bei Eingabe"_s, page);
    DoBeepCB = new QCheckBox(u"&Ton beim Umschalten"_s, page);
    UnUsedCB = new QCheckBox(u"nicht benutzen"_s, page);
    HistoryCB = new QCheckBox(u"Historydaten schreiben"_s, page);
    for (QCheckBox* b : {NotActiveCB, UnvisibleCB, InputExecCB, DoBeepCB, UnUsedCB, HistoryCB})
        checks->addWidget(b);
    checks->addStretch(1);
    auto* groupPn = new QGroupBox(u"Gruppen des Objekts"_s, page);
    auto* groupGrid = new QGridLayout(groupPn);
    GroupLB = new QListWidget(groupPn);
    GroupLB->setSortingEnabled(true);
    GroupLB->installEventFilter(this);
    GroupsCB = new QComboBox(groupPn);
    GroupsCB->addItems(model_.GroupList.texts());
    GroupsCB->setCurrentIndex(-1);
    DelGroupBt = new QPushButton(u"Entfernen"_s, groupPn);
    DelGroupBt->setAutoDefault(false); // Return never deletes
    groupGrid->addWidget(GroupLB, 0, 0, 3, 1);
    groupGrid->addWidget(new QLabel(u"Neu"_s, groupPn), 0, 1);
    groupGrid->addWidget(GroupsCB, 1, 1);
    groupGrid->addWidget(DelGroupBt, 2, 1, Qt::AlignTop);
    grid->addLayout(fields, 0, 0);
    grid->addWidget(pnSpecVals, 1, 0);
    grid->addWidget(groupPn, 2, 0);
    grid->addLayout(checks, 0, 1, 3, 1);
    grid->setRowStretch(3, 1);
    // A group is added once only: picking one that the list already holds changes nothing.
    connect(GroupsCB, &QComboBox::textActivated, this, [this](const QString& group) {
        if (!group.isEmpty() && GroupLB->findItems(group, Qt::MatchExactly).isEmpty()) GroupLB->addItem(group);
    });
    connect(DelGroupBt, &QPushButton::clicked, this, &TObjDefF::DelGroupBtClick);
    grid->setColumnStretch(0, 1);

    // textActivated comes only from a choice by the user. Setting the index in code does not run
    // ObjTypBoxChange, which is why loadObject calls it directly.
    connect(ObjTypBox, &QComboBox::textActivated, this, &TObjDefF::ObjTypBoxChange);
    connect(ObjDescrEdt, &QLineEdit::editingFinished, this,
            [this] { ObjDescrEdt->setText(SafeText(ObjDescrEdt->text())); });
    // clicked, unlike toggled, does not fire for setChecked, so neither the reset below nor
    // ObjTypBoxChange brings up the question. It is asked only when the tick is removed from a
    // "Knopf".
    connect(InputExecCB, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked || ObjTypBox->currentText() != u"Knopf"_s) return;
        const MessageAnswer a = model_.prompts().showMessage(
            MessageKind::Warning,
            u"Die gewählte Einstellung bzw. Kombination ist nicht sinnvoll und kann Probleme verursachen. "
            u"Sind Sie sicher, dass Sie diese Einstellung vornehmen wollen?"_s,
            MessageButtons::YesNo);
        if (a == MessageAnswer::No) InputExecCB->setChecked(true);
    });
    return page;
}

// The double click is passed on after toggling the panel, so the line edit still handles it. The
// Delete key in the group list is consumed here.
bool TObjDefF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ObjDescrEdt && event->type() == QEvent::MouseButtonDblClick)
        pnSpecVals->setVisible(!pnSpecVals->isVisible());
    if (watched == GroupLB && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DelGroupBtClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TObjDefF::loadObject() {
    TPSObj& o = *obj_;
    // Snapshot and file text come first, because the steps below may already change the object: an
    // unknown type is replaced and ObjTypBoxChange evaluates the type on the object. reject needs
    // the state before that, and OKBtnClick compares against this text.
    mrk_ = TakeEditSnapshot(o);
    storedText_ = ObjectFileText(model_, o);
    storedEditChanged_ = o.EditChanged;
    ObjNamLb->setText(o.ObjNam);
    // A type the box does not know: its own name when the object carries its
    // states, otherwise a macro (as a new macro object is made without a type).
    if (ObjTypBox->findText(o.ObjTyp) < 0 && !o.ObjTyp.isEmpty() && !o.TypInfo.isEmpty()) ObjTypBox->addItem(o.ObjTyp);
    if (ObjTypBox->findText(o.ObjTyp) < 0) o.ObjTyp = NewObjectTexts::macroType();
    ObjTypBox->setCurrentIndex(ObjTypBox->findText(o.ObjTyp));
    ObjDescrEdt->setText(o.ObjDescr);
    edVUnit->setText(o.VUnit);
    // The bound covers a stored value of 3 (0x300), which has no entry and is shown as index 2;
    // 0x100 gives index 1.
    InputTypeCB->setCurrentIndex(qBound(0, (o.BitInfos & InputBitsMask) >> InputBitsShift, 2));
    edLocation->setText(o.Location);
    edRoomCode->setText(o.RoomCode);
    edTypeCode->setText(o.TypeCode);
    NotActiveCB->setChecked(o.NotActive);
    UnvisibleCB->setChecked(o.Unvisible);
    InputExecCB->setChecked(o.ExecEvent & ExecOnInput);
    DoBeepCB->setChecked(o.DoBeep);
    UnUsedCB->setChecked(!o.Used);
    HistoryCB->setChecked(o.History);
    GroupLB->addItems(o.Groups.texts());
    // reject puts these values back one by one, in addition to the edit snapshot.
    anwListBefore_ = o.AnwList.texts();
    descrBefore_ = o.ObjDescr;
    unitBefore_ = o.VUnit;
    visuFormBefore_ = o.VisuForm;
    planBefore_ = o.Plan;
    // Tells ObjTypBoxChange that this is the opening and not a choice by the user; it clears the
    // flag at its end.
    firstEntry_ = true;
    ObjTypBoxChange(o.ObjTyp);
    lockStartValue();
    lockTypeBox();
    macroPage_->LoadMacroLines();
    macroPage_->loadSettings();
}

// Applies a type to the object and adapts the general page to it. The flow is: refuse or accept
// the type, apply the device rules, evaluate the type, then set up the special field, the start
// value and the enabled fields from the result.
void TObjDefF::ObjTypBoxChange(const QString& chosen) {
    TPSObj& o = *obj_;
    QString type = chosen;
    // After a refusal the method goes on with the previous type, so the box, the object and the
    // fields agree again.
    if (RefusesThermostatType(o, type)) {
        model_.prompts().showMessage(MessageKind::Error, ObjectEditTexts::thermostatNeedsDevice());
        type = lastObjType_;
        ObjTypBox->setCurrentIndex(ObjTypBox->findText(type));
    }
    // A type the user picks: the device rules of multi-mode channels and of the
    // "HM-MOD-EM-8" first (not on opening, which keeps the stored codes).
    std::optional<QString> deviceSpecial;
    if (!firstEntry_) ApplyDeviceTypeRules(o, type, deviceSpecial);
    EvaluateObjectType(model_, o, type, firstEntry_);
    // Opening changes nothing: the object keeps its stored type data and codes until
    // the user picks a type.
    if (firstEntry_ && o.ObjTyp == mrk_.ObjTyp) RestoreEditSnapshot(o, mrk_);
    if (deviceSpecial) SpecialActionEd->setText(*deviceSpecial);
    if (type == u"Knopf"_s) {
        InputExecCB->setChecked(true);
        SpecialActionLb->setText(u"Visualisierungs-Aktion"_s);
        // For a "Knopf" the field shows TypInfo itself. It is filled from the snapshot at opening
        // only, so a later choice of this type does not load it again.
        if (firstEntry_) SpecialActionEd->setText(mrk_.TypInfo);
    } else if (HasResetField(o)) {
        SpecialActionLb->setText(u"Reset-Zeit in Sekunden"_s);
        SpecialActionEd->setText(ResetFieldText(o));
        shownSpecialText_ = SpecialActionEd->text(); // as the field shows it: unchanged, nothing is applied
    }
    const bool special = type == u"Knopf"_s || HasResetField(o);
    SpecialActionLb->setVisible(special);
    SpecialActionEd->setVisible(special);
    // The start-value box: the state names of a switch, free text otherwise.
    StartObjCBox->clear();
    const bool isSwitch = o.ObjArt == u'U';
    if (isSwitch) {
        const QStringList states = StateNames(o.TypInfo);
        StartObjCBox->addItems(states);
        // A stored start value may be a state's name or its number. If the states were "Aus" and
        // "Ein", both "Ein" and "1" would select index 1. Text that is neither gives 0, and an
        // empty value gives -1, which selects nothing.
        int index = states.indexOf(o.StartVal);
        if (index < 0 && !o.StartVal.isEmpty()) {
            index = ParseIntText(o.StartVal).value_or(0);
        }
        StartObjCBox->setCurrentIndex(index);
    } else {
        StartObjCBox->setEditText(o.StartVal);
    }
    VUnitLb->setVisible(!isSwitch);
    edVUnit->setVisible(!isSwitch);
    const bool macro = type == NewObjectTexts::macroType();
    for (QWidget* w : std::initializer_list<QWidget*>{ObjDescrEdt, edVUnit, StartObjCBox, InputTypeCB})
        w->setEnabled(!macro);
    // The fallback for the next refused choice, so it is set only after this type has been
    // applied.
    lastObjType_ = type;
    firstEntry_ = false;
    refreshOwnPages(); // ObjDefFPages.cpp
}

// Only notes the new name and shows it; the rename itself happens in OKBtnClick, so Cancel needs
// no undo for it. A second click offers the noted name again. The check runs on the name as
// MakeObjName returns it, which is also the one kept.
void TObjDefF::ChangeNameBtClick() {
    QString text = pendingName_.isEmpty() ? obj_->ObjNam : pendingName_;
    if (!model_.prompts().inputText(u"Eingabe"_s, u"Neuer Objektname:"_s, text, 42, 32)) return;
    const QString newName = MakeObjName(text);
    if (const QString refusal = CheckObjectRename(model_, *obj_, newName); !refusal.isEmpty()) {
        model_.prompts().showMessage(MessageKind::Error, refusal);
        return;
    }
    pendingName_ = newName;
    ObjNamLb->setText(newName);
}

void TObjDefF::OKBtnClick() {
    TPSObj& o = *obj_;
    // Checked before the first write to the object, so this refusal leaves it untouched and takes
    // the user to the row concerned.
    if (const int row = objectmacro::untypedVariable(macroPage_->variableRows()); row >= 0) {
        model_.prompts().showMessage(MessageKind::Error, objectmacro::texts::untypedVariable());
        PageControl->setCurrentWidget(MakroPg);
        macroPage_->focusVariable(row);
        return;
    }
    o.ObjDescr = SafeText(ObjDescrEdt->text());
    // An empty description becomes the object's name, and the new one if a rename is waiting,
    // since RenameObject runs only further down.
    if (o.ObjDescr.isEmpty()) o.ObjDescr = pendingName_.isEmpty() ? o.ObjNam : pendingName_;
    o.VUnit = edVUnit->text();
    o.StartVal = StartObjCBox->currentText();
    // Clears the two option bits and sets them anew, keeping the others: 0x105 with index 2
    // becomes 0x205.
    o.BitInfos = (o.BitInfos & ~InputBitsMask) | (InputTypeCB->currentIndex() << InputBitsShift);
    o.Location = edLocation->text();
    o.RoomCode = edRoomCode->text().trimmed();
    // The room code is derived from the room only when none was typed; an entered code is kept.
    if (!o.Location.trimmed().isEmpty() && o.RoomCode.isEmpty()) o.RoomCode = RoomCodeOfLocation(o.Location);
    o.TypeCode = edTypeCode->text();
    o.NotActive = NotActiveCB->isChecked();
    o.Unvisible = UnvisibleCB->isChecked();
    macroPage_->storeSettings(InputExecCB->isChecked());
    o.DoBeep = DoBeepCB->isChecked();
    o.Used = !UnUsedCB->isChecked();
    o.History = HistoryCB->isChecked();
    if (o.ObjTyp == u"Knopf"_s) o.TypInfo = SpecialActionEd->text().trimmed();
    else if (HasResetField(o) && SpecialActionEd->text() != shownSpecialText_) ApplyResetField(o, SpecialActionEd->text());
    o.Groups.clear();
    for (int i = 0; i < GroupLB->count(); ++i)
        o.Groups.add(GroupLB->item(i)->text());
    // Stored before the rename, so that the object's own lines follow the new name.
    const bool anwError = macroPage_->StoreMacroLines(true);
    // The noted name is not cleared after a rename. The comparison with the current name keeps a
    // second OK from renaming again while the dialog is still open.
    const bool renamed = !pendingName_.isEmpty() && pendingName_ != o.ObjNam;
    if (renamed) RenameObject(model_, o, pendingName_);
    applyOwnPages(); // ObjDefFPages.cpp
    // A renamed object's module of one channel follows its name.
    if (renamed) NameSingleChannelModule(model_, o);
    // Marked as edited (and the project as changed) only when it was.
    if (renamed || ObjectFileText(model_, o) != storedText_) {
        o.EditChanged = true;
        model_.ProjectChanged = true;
    }
    // From here on the stored state is what Cancel returns to. Without these new snapshots, a
    // Cancel after a refused macro line would undo everything this OK has just stored.
    storedText_ = ObjectFileText(model_, o);
    storedEditChanged_ = o.EditChanged;
    mrk_ = TakeEditSnapshot(o);
    anwListBefore_ = o.AnwList.texts();
    descrBefore_ = o.ObjDescr;
    unitBefore_ = o.VUnit;
    visuFormBefore_ = o.VisuForm;
    planBefore_ = o.Plan;
    // A refused keyword keeps the dialog open; everything else is stored.
    if (anwError) {
        // Shows the lines as they are now stored in the object before the user goes on correcting
        // them.
        macroPage_->LoadMacroLines();
        PageControl->setCurrentWidget(MakroPg);
        return;
    }
    accept();
}

void TObjDefF::DelGroupBtClick() {
    QListWidgetItem* item = GroupLB->currentItem();
    if (!item) {
        model_.prompts().showMessage(MessageKind::Error, u"Kein Eintrag ausgewählt"_s);
        return;
    }
    // Deleting the item also takes it out of the list widget. The object's groups change only with
    // OK, which rebuilds them from the list.
    delete item;
}

// Also reached by Escape and by closing the window, since QDialog sends both here. It undoes what
// the type choice and the menu editor did to the object directly.
void TObjDefF::reject() {
    // Read before the snapshot is restored, because keepBinding needs the hardware type the object
    // had until now.
    const int hdwTyp = obj_->HdwTyp;
    RestoreEditSnapshot(*obj_, mrk_);
    obj_->EditChanged = storedEditChanged_;
    keepBinding(hdwTyp);
    obj_->AnwList.clear();
    for (const QString& line : anwListBefore_)
        obj_->AnwList.add(line);
    obj_->ObjDescr = descrBefore_;
    obj_->VUnit = unitBefore_;
    obj_->VisuForm = visuFormBefore_;
    obj_->Plan = planBefore_;
    QDialog::reject();
}

// Opens the dialog for a plain page or for a macro fault. A line above 0 or a message turns the
// request into code 2, which leads to the macro page whatever page was passed.
bool RunObjDefF(ProjectModel& m, QWidget* parent, const PPSObj& object, int page, int line,
                const QString& message, int accessMask) {
    // The constructor dereferences the object at once, so a null pointer has to be turned away
    // here.
    if (!object) return false;
    TDefStart start;
    start.Page = static_cast<std::uint8_t>(page);
    if (line > 0) {
        start.Code = 2;
        start.Page = 1;
        // GPos is a 16-bit field, so line numbers up to 65535 fit.
        start.GPos = static_cast<std::uint16_t>(line);
        start.Msg = message;
    } else if (!message.isEmpty()) {
        // A fault without a typed line (ROW 0): the macro page with the message.
        start.Code = 2;
        start.Page = 1;
        start.Msg = message;
    }
    TObjDefF dialog(m, object, start, parent);
    dialog.setAccessMask(accessMask);
    return ExecModal(dialog) == QDialog::Accepted;
}

// Takes a finished start request and also names the representation and the view to show.
bool RunObjDefF(ProjectModel& m, QWidget* parent, const PPSObj& object, const TDefStart& start, int visuIdx,
                int viewIdx, int accessMask) {
    if (!object) return false;
    TObjDefF dialog(m, object, start, parent);
    dialog.SetViewAndVisuIdx(visuIdx, viewIdx);
    // Set last, so that a page hidden by the mask does not stay current whatever the start request
    // chose.
    dialog.setAccessMask(accessMask);
    return ExecModal(dialog) == QDialog::Accepted;
}

} // namespace quintor
