/*
 * Carries the common life of a device editor, from building its widgets to closing it. A derived
 * editor builds head, object fields and foot, then takes a request, which records the module's
 * state before anything is edited. While it is open, leaving a name field can rename the module at
 * once. On OK the recorded file text shows whether anything changed; on any other close the
 * recorded bindings, key layout and module identity are written back.
 */
#include "config/devedit/DeviceEditor.h"

#include "common/qt/TextFields.h"
#include "config/devedit/AddressLearning.h"
#include "config/devedit/ChannelTexts.h"
#include "config/devedit/EditorHead.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "controls/ExtInpEdt.h"
#include "controls/ReturnButton.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quintor {

using namespace Qt::StringLiterals;

TDeviceEditor::TDeviceEditor(DevEditServices& services, const QString& name, const QString& title, QWidget* parent)
    : QDialog(parent), services_(services), model_(services.model) {
    setWindowTitle(title);
    setObjectName(name);
}

TDeviceEditor::~TDeviceEditor() = default;

void TDeviceEditor::showEvent(QShowEvent* event) {
    // Done at showing and not in the constructor, because OKBtn exists only after the derived
    // editor has called buildFoot.
    SetReturnButton(*this, OKBtn);
    QDialog::showEvent(event);
}

QString TDeviceEditor::statusText() const {
    return status_->text();
}

QGridLayout* TDeviceEditor::buildHead(QWidget* picture) {
    const ModuleHead head = BuildModuleHead(this, picture);
    BezLb = head.BezLb;
    ModTypLb = head.ModTypLb;
    Image1 = head.Image1;
    ModNamEdt = head.ModNamEdt;
    modNamLb_ = head.modNamLb;
    return headLayout_ = head.layout;
}

void TDeviceEditor::takeObjectFields(const ObjectFields& fields) {
    ObjNamEdt = fields.ObjNamEdt;
    ObjDescrEdt = fields.ObjDescrEdt;
    LocationEd = fields.LocationEd;
    Memo1 = fields.Memo1;
}

// Call takeObjectFields first: the error display dereferences ObjNamEdt.
void TDeviceEditor::buildFoot(bool helpFirst) {
    const EditorFoot foot = BuildEditorFoot(this, helpFirst);
    OKBtn = foot.OKBtn;
    HelpBtn = foot.HelpBtn;
    status_ = foot.status;
    channeltexts::ShowNameFieldErrors(*ObjNamEdt, *status_);
}

// Needs buildHead and buildFoot to have run, since it arranges the head layout and foot widgets
// they stored.
void TDeviceEditor::stackEditor(QLayout* body, QWidget* lastButton) {
    StackEditor(this, headLayout_, body, EditorFoot{status_, HelpBtn, OKBtn}, lastButton);
}

void TDeviceEditor::addObjectRows(QFormLayout& form, const QString& placeLabel, PlaceRow order,
                                  const std::function<void(QFormLayout&)>& ownRows) const {
    form.addRow(u"Objektname"_s, ObjNamEdt);
    form.addRow(u"Bezeichnung"_s, ObjDescrEdt);
    if (order == PlaceRow::BeforeOwnRows) form.addRow(placeLabel, LocationEd);
    if (ownRows) ownRows(form);
    if (order == PlaceRow::AfterOwnRows) form.addRow(placeLabel, LocationEd);
    form.addRow(u"Notiz"_s, Memo1);
}

void TDeviceEditor::connectDescription() {
    connect(ObjDescrEdt, &QLineEdit::editingFinished, this,
            [this] { ObjDescrEdt->setText(SafeText(ObjDescrEdt->text())); });
}

void TDeviceEditor::connectNameFields(bool safeModuleName) {
    connect(ModNamEdt, &QLineEdit::editingFinished, this, [this, safeModuleName] { renameModule(safeModuleName); });
    connect(ObjNamEdt, &QLineEdit::editingFinished, this, [this] { nameModuleByObject(); });
    connectDescription();
}

// Must run before the editor changes the module, as everything recorded here is what done puts
// back and markChanged compares with.
TPSModul* TDeviceEditor::takeEditorRequest(const DeviceEditorRequest& request) {
    takeRequest(request);
    heldBindings_.clear();
    if (ModulP) {
        storedModuleText_ = ModuleFileText(model_, *ModulP);
        // Empty places in the device list are skipped, so each held binding has a cell that done
        // can write to.
        for (const PDevice& cell : ModulP->DeviceList)
            if (cell) heldBindings_.append({cell, cell->AdrS, cell->HdwInterf});
        heldModuleGateway_ = ModulP->HdwInterf;
        heldKeyLayout_ = ModulP->ZInfo;
        heldModuleName_ = ModulP->Name;
        heldModuleAddress_ = ModulP->AdrS;
        heldModuleSerial_ = ModulP->SerNo;
    }
    ModulID = request.modId;
    if (request.mode == 1) {
        ModNamEdt->setReadOnly(true);
        ObjNamEdt->setReadOnly(true);
    }
    return ModulP.get();
}

TPSModul* TDeviceEditor::showEditorRequest(const DeviceEditorRequest& request) {
    TPSModul* const module = takeEditorRequest(request);
    if (module) showModuleNames(*module);
    return module;
}

void TDeviceEditor::showModuleNames(const TPSModul& module) {
    // Image1 stays null in an editor without a picture in its head, and a blank ResName leaves the
    // picture as it is.
    if (Image1 && !module.ResName.trimmed().isEmpty()) Image1->setPixmap(QPixmap(u":/modules/"_s + module.ResName));
    ModNamEdt->setText(module.Name);
    MrkModNam = module.Name;
    BezLb->setText(module.Name);
    ModTypLb->setText(module.ModTyp);
}

// With lastChannel 3, a MinChannel of -1 gives channels 0 to 3; a request for 2 to 2 gives channel
// 2 alone and lastChannel is ignored.
void TDeviceEditor::takeChannelRange(int lastChannel) {
    if (MinChannel == -1) {
        ActChannelFrom = 0;
        ActChannelTo = lastChannel;
    } else {
        ActChannelFrom = MinChannel;
        ActChannelTo = MaxChannel;
    }
}

void TDeviceEditor::showModuleNameLabel() {
    // isHidden reports only an explicit hide. isVisible would be false for every field until the
    // dialog itself is shown, and the label would vanish.
    modNamLb_->setVisible(!ModNamEdt->isHidden());
}

void TDeviceEditor::showObjectTexts(const TPSObj& obj, const TDevice& dev, const QString& name) {
    ObjNamEdt->setText(name);
    // Remembers the object's own name, not the name shown, because storing uses it to find the
    // references to rename.
    MrkObjNam = obj.ObjNam;
    ObjDescrEdt->setText(obj.ObjDescr);
    LocationEd->setText(dev.Location);
    Memo1->setPlainText(obj.Note.texts().join(u'\n'));
}

void TDeviceEditor::storeChannelTexts(TDevice& dev, TPSObj& obj) {
    channeltexts::StoreChannelTexts(model_, dev, obj, ObjNamEdt->text(), ObjDescrEdt->text(), Memo1->toPlainText(),
                                    MrkObjNam);
    // The location belongs to the device and is not covered by the shared text storing.
    dev.Location = LocationEd->text();
}

void TDeviceEditor::storeActorTexts(TDevice& dev, TPSObj& obj) {
    channeltexts::StoreObjectTexts(model_, obj, ObjNamEdt->text(), ObjDescrEdt->text(),
                                   Memo1->toPlainText().split(u'\n'), MrkObjNam);
    // Splitting an empty memo gives one empty line, which would otherwise stay in the note.
    if (Memo1->toPlainText().isEmpty()) obj.Note.clear();
    dev.DevNam = obj.ObjNam;
    dev.Location = LocationEd->text();
}

bool TDeviceEditor::CheckObjName() {
    // Without a shown object there is no name to check, so callers may go on.
    return !AktObj || channeltexts::CheckObjName(model_, *ObjNamEdt, *AktObj);
}

// Returns false while closing, because the focus leaving the field still signals editingFinished
// and would rename the module after done had restored it.
bool TDeviceEditor::renameModule(bool safeText) {
    if (closing_ || !ModulP || !channeltexts::RenameModule(model_, *ModulP, *ModNamEdt, MrkModNam, safeText))
        return false;
    BezLb->setText(ModulP->Name);
    return true;
}

void TDeviceEditor::markChanged(bool asEdited) {
    // The module's file text is compared with the recorded one, so a value changed and changed
    // back does not mark the project.
    if (!ModulP || ModuleFileText(model_, *ModulP) == storedModuleText_) return;
    if (asEdited) ModulP->AktModus = 2;
    model_.ProjectChanged = true;
    // Recorded again after AktModus is set, so a second call without further edits finds no
    // difference.
    storedModuleText_ = ModuleFileText(model_, *ModulP);
}

void TDeviceEditor::done(int result) {
    // Set before anything else, so that focus changes during closing find the name handlers
    // already switched off.
    closing_ = true;
    if (result != QDialog::Accepted && ModulP) {
        for (const HeldBinding& held : heldBindings_) {
            held.cell->AdrS = held.address;
            held.cell->HdwInterf = held.gateway;
        }
        ModulP->HdwInterf = heldModuleGateway_;
        ModulP->ZInfo = heldKeyLayout_;
        ModulP->AdrS = heldModuleAddress_;
        ModulP->SerNo = heldModuleSerial_;
        // The module list is refreshed only if a rename really has to be taken back.
        if (ModulP->Name != heldModuleName_) {
            ModulP->Name = heldModuleName_;
            RefreshModulNames(model_);
        }
    }
    // The base call comes last: it hides the dialog and emits finished, and whoever reacts to that
    // must already see the restored module.
    QDialog::done(result);
}

bool TDeviceEditor::nameModuleByObject() {
    // The closing test stands before CheckObjName, which can open a message box. The module
    // follows the object's name only if the whole module is edited and has no name field of its
    // own on show.
    if (closing_ || !CheckObjName() || !ModNamEdt->isHidden() || MinChannel != -1 || !ModulP) return false;
    return channeltexts::NameModuleByObject(model_, *ModulP, *ObjNamEdt, MrkModNam, MrkObjNam);
}

// A set bit locks. With rights 0x10 the macro widgets and the object name are locked while note,
// location and description stay usable; 0x01 locks the module widgets and also the object name.
// Each widget is set either way, so a call also re-enables one that was disabled before.
void TDeviceEditor::applyRights(std::initializer_list<QWidget*> macroWidgets,
                                std::initializer_list<QWidget*> moduleWidgets) {
    const int rights = services_.accessRightsMask;
    const bool macros = (rights & 0x10) != 0;
    const bool modules = (rights & 0x03) != 0;
    for (QWidget* w : macroWidgets)
        w->setEnabled(!macros);
    ObjNamEdt->setEnabled(!macros && !modules);
    for (QWidget* w : moduleWidgets)
        w->setEnabled(!modules);
    for (QWidget* w : std::initializer_list<QWidget*>{ModNamEdt, Memo1, LocationEd})
        w->setEnabled(!modules);
    ObjDescrEdt->setEnabled((rights & 0x04) == 0);
}

void TDeviceEditor::warnGatewayChange() {
    if (services_.gatewayWarningShown) return;
    // Set before the message opens, so a focus change caused by the box cannot start a second
    // warning. The flag lives in the shared services and therefore holds for the other device
    // editors too.
    services_.gatewayWarningShown = true;
    model_.prompts().showMessage(MessageKind::Information,
                                 u"Achtung! Das Interface darf nur in Ausnahmefälle manuell geändert werden! Bei "
                                 u"falscher Angabe funktioniert die Kommunikation mit der Hardware nicht mehr."_s);
}

bool TDeviceEditor::EnteredByUser(const QEvent* event) {
    // The type test must come first: the cast to QFocusEvent is valid only for focus events.
    if (event->type() != QEvent::FocusIn) return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    // Focus returning as a window becomes active again carries a different reason and is not
    // counted, nor is focus set by code.
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

void TDeviceEditor::warnAddressChange(MessageKind kind) {
    model_.prompts().showMessage(
        kind, u"Achtung! Die Adresse darf nur in Ausnahmefälle manuell geändert werden! Tun Sie das nur wenn sich die "
              u"Adresse des Hardware-Moduls geändert hat. Bei falscher Adresse funktioniert die Kommunikation mit der "
              u"Hardware nicht mehr."_s);
}

// The callback captures the combo box by reference, so the box must still exist when the gateway
// answers. It is locked only on success; after a refusal the user can choose another gateway.
void TDeviceEditor::connectEnoGateway(AddressLearning& learning, QComboBox& gateway,
                                      std::function<void(bool)> done) {
    if (gateway.currentIndex() < 0 || gateway.currentText().isEmpty()) {
        model_.prompts().showMessage(
            MessageKind::Error, u"Das Enocean-Gateway zum Empfang der Konfigurationsdaten wurde noch nicht ausgewählt."_s);
        done(false);
        return;
    }
    learning.ConnectEno(gateway.currentText(), [&gateway, done](bool ok) {
        if (ok) gateway.setEnabled(false);
        done(ok);
    });
}

// The names are the list's texts in list order, the same form connectEnoGateway passes on from the
// combo box. Empty entries are skipped, and without a match the result is an empty list.
QStringList TDeviceEditor::gatewayNames(int sysId) const {
    QStringList names;
    for (int i = 0; i < model_.HdwInterfList.count(); ++i)
        if (const THdwInterface* gateway = model_.HdwInterfList.object(i); gateway && gateway->SysID == sysId)
            names << model_.HdwInterfList.text(i);
    return names;
}

} // namespace quintor
