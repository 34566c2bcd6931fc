/*
 * Shows the module and address of an object's channel and runs the two dialogs that bind or change
 * it. A click takes one of two paths: an object without channel first picks a module and is bound
 * to it, one with a channel goes on with that channel's module. Both paths then meet in the
 * settings dialog. The bound_ flag records that a binding was made or changed settings were
 * confirmed.
 */
#include "config/objedit/DeviceBindingPanel.h"

#include "config/model/DeviceBinding.h"
#include "config/objedit/DeviceF.h"
#include "config/objedit/SelectModuleF.h"
#include "controls/ModalRun.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace quintor {

using namespace Qt::StringLiterals;

TDeviceBindingPanel::TDeviceBindingPanel(ProjectModel& m, const PPSObj& object, QWidget* parent)
    : QWidget(parent), model_(m), obj_(object) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    lbHardwareName = new QLabel(this);
    lbHardwareAddr = new QLabel(this);
    btConnectToHdw = new QPushButton(u"Hardwarezuordnung ändern"_s, this);
    btConnectToHdw->setObjectName(u"btConnectToHdw"_s);
    form->addRow(u"Hardware"_s, lbHardwareName);
    form->addRow(u"Adresse"_s, lbHardwareAddr);
    form->addRow(QString(), btConnectToHdw);
    selectModule_ = new TfmSelectModule(m, this);
    device_ = new TfmDevice(this);
    // Decided once, here; a null object leaves the button hidden.
    btConnectToHdw->setVisible(obj_ && Offered(*obj_));
    connect(btConnectToHdw, &QPushButton::clicked, this, &TDeviceBindingPanel::btConnectToHdwClick);
    showDevice();
}

bool TDeviceBindingPanel::Offered(const TPSObj& obj) {
    const TDevice* d = obj.DeviceP.get();
    return !d || d->BusTyp == 2000 || d->BusTyp == 2001 || d->BusTyp == 2010;
}

QString TDeviceBindingPanel::hardwareName() const { return lbHardwareName->text(); }
QString TDeviceBindingPanel::hardwareAddress() const { return lbHardwareAddr->text(); }

// Any level may be null: without a module the name stays empty, while a channel without module
// still shows its address.
void TDeviceBindingPanel::showDevice() {
    const TDevice* d = obj_ ? obj_->DeviceP.get() : nullptr;
    const TPSModul* mod = d ? d->ModulP.get() : nullptr;
    lbHardwareName->setText(mod ? mod->Name : QString());
    lbHardwareAddr->setText(d ? d->AdrS : QString());
}

void TDeviceBindingPanel::btConnectToHdwClick() {
    if (!obj_) return;
    PPSModul module;
    if (TDevice* d = obj_->DeviceP.get()) {
        if (!warningDone_) {
            // Set before the question, so it is asked once per panel, whichever path comes first
            // and whatever the answer.
            warningDone_ = true;
            if (model_.prompts().showMessage(MessageKind::Warning, DeviceBindingTexts::changeWarning(),
                                             MessageButtons::YesNo) != MessageAnswer::Yes)
                return;
        }
        module = d->ModulP;
    } else {
        if (!warningDone_) {
            warningDone_ = true;
            if (model_.prompts().showMessage(MessageKind::Warning, DeviceBindingTexts::newBindingWarning(),
                                             MessageButtons::YesNo) != MessageAnswer::Yes)
                return;
        }
        if (ExecModal(*selectModule_) != QDialog::Accepted || !selectModule_->chosenModule()) return;
        module = selectModule_->chosenModule();
        if (!BindObjectToModule(model_, obj_, module)) return;
        // Set before the settings dialog opens: the binding exists by now, so cancelling the
        // settings still counts as bound.
        bound_ = true;
        lbHardwareName->setText(module->Name);
        lbHardwareAddr->setText(module->AdrS);
    }
    // An existing channel may have no module; there is nothing to hand to the dialog then.
    if (!module || !obj_->DeviceP) return;
    device_->Init(module, obj_->DeviceP);
    if (ExecModal(*device_) != QDialog::Accepted) return;
    bound_ = true;
    lbHardwareAddr->setText(obj_->DeviceP->AdrS);
}

} // namespace quintor
