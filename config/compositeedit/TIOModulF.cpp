#include "config/compositeedit/TIOModulF.h"

#include "config/devtypes/ModulDevices.h"
#include "config/model/SharedHelpers.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quintor {

namespace {
const QString kChangeHint = QStringLiteral("Bitte beachten:  Bei Änderungen muss die Belegung der Kanäle auch in der "
                                           "Modulkonfiguration (WEB-UI) angepasst werden!");
}

TIOModulF::TIOModulF(ProjectModel& model, const QString& programDir, ChannelEditorHook hook, QWidget* parent)
    : TCompositeShell(model, std::move(hook), parent), programDir_(programDir) {
    setWindowTitle(QStringLiteral("Ein/Ausgabe-Modul"));
    suffix_ = AddressSuffix::ChannelNumber;
    auto* layout = new QVBoxLayout(this);
    addNameRow(layout);
    ChannelBox = new QListWidget(this);
    ChannelBox->setObjectName(QStringLiteral("ChannelBox"));
    layout->addWidget(ChannelBox, 1);
    auto* group = new QGroupBox(QStringLiteral("Geräteart"), this);
    auto* groupLayout = new QHBoxLayout(group);
    DevKindRG = new QButtonGroup(this);
    auto* sensor = new QRadioButton(QStringLiteral("Sensor"), group);
    auto* actuator = new QRadioButton(QStringLiteral("Aktor"), group);
    sensor->setObjectName(QStringLiteral("DevKindSensor"));
    actuator->setObjectName(QStringLiteral("DevKindAktor"));
    DevKindRG->addButton(sensor, 0);
    DevKindRG->addButton(actuator, 1);
    groupLayout->addWidget(sensor);
    groupLayout->addWidget(actuator);
    layout->addWidget(group);
    EditBt = addButton(layout, QStringLiteral("EditBt"), QStringLiteral("&Bearbeiten"));
    ChangeHintLb = new QLabel(kChangeHint, this);
    ChangeHintLb->setWordWrap(true);
    layout->addWidget(ChangeHintLb);
    OKBt = addButton(layout, QStringLiteral("OKBt"), QStringLiteral("&OK"));
    connect(ModNamEd, &QLineEdit::editingFinished, this, [this] { ModNamEd->setText(SafeText(ModNamEd->text())); });
    connect(ChannelBox, &QListWidget::currentRowChanged, this, &TIOModulF::channelSelected);
    connect(ChannelBox, &QListWidget::itemDoubleClicked, this, &TIOModulF::editClick);
    connect(DevKindRG, &QButtonGroup::idClicked, this, &TIOModulF::kindClicked);
    connect(EditBt, &QPushButton::clicked, this, &TIOModulF::editClick);
    connect(OKBt, &QPushButton::clicked, this, &TIOModulF::finish);
    resize(420, 420);
}

void TIOModulF::Init(const PPSModul& module) {
    TCompositeShell::Init(module);
    fillChannels();
}

void TIOModulF::showEvent(QShowEvent* event) {
    if (ChannelBox->currentRow() < 0 && ChannelBox->count() > 0) ChannelBox->setCurrentRow(0);
    TCompositeShell::showEvent(event);
}

void TIOModulF::fillChannels() {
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
    if (ChannelBox->count() > 0) ChannelBox->setCurrentRow(previous >= 0 && previous < ChannelBox->count() ? previous : 0);
}

TDevice* TIOModulF::selectedChannel() const {
    const TPSModul* mod = ModulP.get();
    const int row = ChannelBox->currentRow();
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
    const QString error = devtypes::SwitchIOChannelKind(model_, programDir_, *d, id == 1);
    if (!error.isEmpty()) model_.prompts().showMessage(MessageKind::Error, error);
    model_.ProjectChanged = true;
    fillChannels();
}

void TIOModulF::editClick() {
    if (ChannelBox->currentRow() < 0 && ChannelBox->count() > 0) ChannelBox->setCurrentRow(0);
    const TDevice* d = selectedChannel();
    if (!d) return;
    const int n = ChannelBox->currentRow();
    const bool actuator = d->ObjP && d->ObjP->HdwTyp == 1;
    openEditor(actuator ? ChannelEditorKind::BinAktor : ChannelEditorKind::BinSensor, n, n);
    fillChannels();
}

} // namespace quintor
