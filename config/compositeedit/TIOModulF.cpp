/*
 * Lists the channels of an input/output module and lets the user switch the selected one between
 * sensor and actuator with two radio buttons. Selecting a row sets the radio buttons from the
 * channel's object, and a click on one of them changes the device through SwitchIOChannelKind and
 * then refreshes the view. The button ids 0 and 1 link both directions, and HdwTyp 1 is read as
 * actuator throughout, with other values taken as sensor.
 */
#include "config/compositeedit/TIOModulF.h"

#include "config/devtypes/ModulDevices.h"
#include "config/model/SharedHelpers.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quintor {

TIOModulF::TIOModulF(ProjectModel& model, const QString& programDir, ChannelEditorHook hook, QWidget* parent)
    : TChannelListShell(model, programDir, std::move(hook), QStringLiteral("Ein/Ausgabe-Modul"), parent) {
    auto* group = new QGroupBox(QStringLiteral("Geräteart"), this);
    auto* groupLayout = new QHBoxLayout(group);
    DevKindRG = new QButtonGroup(this);
    auto* sensor = new QRadioButton(QStringLiteral("Sensor"), group);
    auto* actuator = new QRadioButton(QStringLiteral("Aktor"), group);
    sensor->setObjectName(QStringLiteral("DevKindSensor"));
    actuator->setObjectName(QStringLiteral("DevKindAktor"));
    // The ids carry meaning: kindClicked takes 1 as actuator, and channelSelected finds the button
    // to check by the same number.
    DevKindRG->addButton(sensor, 0);
    DevKindRG->addButton(actuator, 1);
    groupLayout->addWidget(sensor);
    groupLayout->addWidget(actuator);
    layout_->addWidget(group);
    addEditButton();
    addChangeHintAndOk();
    connect(ModNamEd, &QLineEdit::editingFinished, this,
            [this] { ModNamEd->setText(SafeText(ModNamEd->text())); });
    // idClicked comes from clicks, not from setChecked, so showing the kind of a newly selected
    // channel does not switch that channel.
    connect(DevKindRG, &QButtonGroup::idClicked, this, &TIOModulF::kindClicked);
    resize(420, 420);
}

void TIOModulF::fillChannels() {
    // Clearing the list loses the current row, so it is remembered first and chosen again once the
    // rows are back.
    const int previous = ChannelBox->currentRow();
    ChannelBox->clear();
    const TPSModul* mod = ModulP.get();
    if (!mod) return;
    for (const PDevice& cell : mod->DeviceList) {
        const TDevice* d = cell.get();
        const TPSObj* o = d ? d->ObjP.get() : nullptr;
        if (!o) continue;
        ChannelBox->addItem(o->ObjNam + QStringLiteral(" - ") +
                            (o->HdwTyp == 1 ? QStringLiteral("Aktor") : QStringLiteral("Sensor")));
    }
    chooseRowAgain(previous);
}

TDevice* TIOModulF::selectedChannel() const {
    const TPSModul* mod = ModulP.get();
    const int row = ChannelBox->currentRow();
    // With nothing selected currentRow is -1, which gives null here; kindClicked and
    // channelSelected then do nothing.
    if (!mod || row < 0 || row >= mod->DeviceList.size()) return nullptr;
    return mod->DeviceList[row].get();
}

void TIOModulF::channelSelected() {
    const TDevice* d = selectedChannel();
    const TPSObj* o = d ? d->ObjP.get() : nullptr;
    if (!o) return;
    DevKindRG->button(o->HdwTyp == 1 ? 1 : 0)->setChecked(true);
}

void TIOModulF::kindClicked(int id) {
    TDevice* d = selectedChannel();
    if (!d) return;
    // An empty result means success; other text is shown to the user as an error. The refresh
    // below runs in both cases, so it also follows a failed switch.
    const QString error = devtypes::SwitchIOChannelKind(model_, programDir_, *d, id == 1);
    if (!error.isEmpty()) model_.prompts().showMessage(MessageKind::Error, error);
    channelKindChanged();
}

TChannelListShell::ChannelEdit TIOModulF::channelEditor(const TDevice& channel) const {
    const bool actuator = channel.ObjP && channel.ObjP->HdwTyp == 1;
    return {actuator ? ChannelEditorKind::BinAktor : ChannelEditorKind::BinSensor, ChannelBox->currentRow()};
}

} // namespace quintor
