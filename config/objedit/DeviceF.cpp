/*
 * Shows the settings of one channel and writes them back on OK. The public Init keeps the module
 * and channel and fills the controls through ReadChannelSettings; btOKClick gathers the entries
 * into a ChannelSettings and hands it to ApplyChannelSettings. The entries stay in the controls
 * until OK, so Cancel has nothing to undo.
 */
#include "config/objedit/DeviceF.h"

#include "config/model/DeviceBinding.h"
#include "controls/OkCancel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

TfmDevice::TfmDevice(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"Gerätedefinition"_s);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    lbModuleName = new QLabel(this);
    lbModAddr = new QLabel(this);
    edChannel = new QLineEdit(this);
    edValueKey = new QLineEdit(this);
    cbHdwTyp = new QComboBox(this);
    // The order of the entries matters: Init and btOKClick exchange kind and bus as indexes into
    // these lists.
    cbHdwTyp->addItems(ChannelKinds());
    cbBusType = new QComboBox(this);
    cbBusType->addItems(ChannelBuses());
    form->addRow(u"Modul: "_s, lbModuleName);
    form->addRow(u"Adresse:"_s, lbModAddr);
    form->addRow(u"Kanal:"_s, edChannel);
    form->addRow(u"Datenpunkt:"_s, edValueKey);
    form->addRow(u"Kanal-Typ"_s, cbHdwTyp);
    form->addRow(u"Bus"_s, cbBusType);
    layout->addLayout(form);
    const OkCancelRow buttons = BuildOkCancelRow(this, {.okName = u"btOK"_s});
    layout->addLayout(buttons.layout);
    connect(buttons.ok, &QPushButton::clicked, this, &TfmDevice::btOKClick);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The names the tests reach the controls by.
    lbModuleName->setObjectName(QStringLiteral("lbModuleName"));
    edChannel->setObjectName(QStringLiteral("edChannel"));
    edValueKey->setObjectName(QStringLiteral("edValueKey"));
    cbBusType->setObjectName(QStringLiteral("cbBusType"));
}

// Has to run before the dialog is shown for another channel, as the dialog keeps its last module
// and channel.
void TfmDevice::Init(const PPSModul& module, const PDevice& device) {
    CurModuleP = module;
    CurDeviceP = device;
    Init();
}

void TfmDevice::Init() {
    // With either pointer null the controls keep what they showed before.
    if (!CurModuleP || !CurDeviceP) return;
    const ChannelSettings s = ReadChannelSettings(*CurModuleP, *CurDeviceP);
    lbModuleName->setText(s.moduleName);
    lbModAddr->setText(s.moduleAddress);
    edChannel->setText(s.channel);
    edValueKey->setText(s.valueKey);
    cbHdwTyp->setCurrentIndex(s.kindIndex);
    cbBusType->setCurrentIndex(s.busIndex);
}

void TfmDevice::btOKClick() {
    if (CurModuleP && CurDeviceP) {
        ChannelSettings s;
        s.channel = edChannel->text();
        s.valueKey = edValueKey->text();
        // No selection gives -1, which becomes the first kind, 0; the bus index goes on as it is,
        // -1 included.
        s.kindIndex = qMax(0, cbHdwTyp->currentIndex());
        s.busIndex = cbBusType->currentIndex();
        ApplyChannelSettings(*CurModuleP, *CurDeviceP, s);
    }
    // Closes as accepted even when there was no channel to store into.
    accept();
}

} // namespace quintor
