#include "config/compositeedit/TMultiIOModulF.h"

#include "config/model/ModuleCatalogue.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

namespace {
const QString kChangeHint = QStringLiteral("Bitte beachten:  Bei Änderungen muss die Belegung der Kanäle auch in der "
                                           "Modulkonfiguration (WEB-UI) angepasst werden!");
const QString kKindOrder = QStringLiteral("OKIFV");
} // namespace

QString TMultiIOModulF::KindText(QChar kind) {
    switch (kind.unicode()) {
    case u'O': return QStringLiteral("Digitalausgang");
    case u'K': return QStringLiteral("Ausgang Freq.");
    case u'I': return QStringLiteral("Digitaleingang");
    case u'F': return QStringLiteral("Eingang Frequenz");
    case u'V': return QStringLiteral("Analogeingang");
    default: return {};
    }
}

TMultiIOModulF::TMultiIOModulF(ProjectModel& model, const QString& programDir, ChannelEditorHook hook,
                               QWidget* parent)
    : TCompositeShell(model, std::move(hook), parent), programDir_(programDir) {
    model_.ProjectChanged = true;
    setWindowTitle(QStringLiteral("Multi-IO-Modul"));
    suffix_ = AddressSuffix::ChannelNumber;
    auto* layout = new QVBoxLayout(this);
    addNameRow(layout);
    ChannelBox = new QListWidget(this);
    ChannelBox->setObjectName(QStringLiteral("ChannelBox"));
    layout->addWidget(ChannelBox, 1);
    DeviceTypeCB = new QComboBox(this);
    DeviceTypeCB->setObjectName(QStringLiteral("DeviceTypeCB"));
    layout->addWidget(DeviceTypeCB);
    EditBt = addButton(layout, QStringLiteral("EditBt"), QStringLiteral("&Bearbeiten"));
    BinActuatorBt = addButton(layout, QStringLiteral("BinActuatorBt"), QStringLiteral("Schalt&aktoren"));
    BinSensorsBt = addButton(layout, QStringLiteral("BinSensorsBt"), QStringLiteral("Binär&sensoren"));
    ChangeHintLb = new QLabel(kChangeHint, this);
    ChangeHintLb->setWordWrap(true);
    layout->addWidget(ChangeHintLb);
    OKBt = addButton(layout, QStringLiteral("OKBt"), QStringLiteral("&OK"));
    connect(ChannelBox, &QListWidget::currentRowChanged, this, &TMultiIOModulF::channelSelected);
    connect(ChannelBox, &QListWidget::itemDoubleClicked, this, &TMultiIOModulF::editClick);
    connect(DeviceTypeCB, &QComboBox::activated, this, &TMultiIOModulF::kindChosen);
    connect(EditBt, &QPushButton::clicked, this, &TMultiIOModulF::editClick);
    connect(BinActuatorBt, &QPushButton::clicked, this, [this] {
        if (ModulP && ModulP->ModID == 6065) openEditor(ChannelEditorKind::BinAktor, 0, 13);
    });
    connect(BinSensorsBt, &QPushButton::clicked, this, [this] {
        storeName();
        showName();
    });
    connect(OKBt, &QPushButton::clicked, this, &TMultiIOModulF::finish);
    resize(420, 460);
}

void TMultiIOModulF::Init(const PPSModul& module) {
    TCompositeShell::Init(module);
    fillChannels();
}

void TMultiIOModulF::showEvent(QShowEvent* event) {
    if (ChannelBox->currentRow() < 0 && ChannelBox->count() > 0) ChannelBox->setCurrentRow(0);
    TCompositeShell::showEvent(event);
}

void TMultiIOModulF::fillChannels() {
    const int previous = ChannelBox->currentRow();
    filling_ = true;
    ChannelBox->clear();
    TPSModul* mod = ModulP.get();
    if (mod && mod->ModID == 6065) {
        for (int i = 0; i < mod->DeviceList.size(); ++i) {
            TDevice* d = mod->DeviceList[i].get();
            const TPSObj* o = d ? d->ObjP.get() : nullptr;
            if (!o) continue;
            d->TempDevListIdx = i;
            const QChar k = d->HdwDetail;
            const QString kind = d->HdwTyp == 1 ? KindText(k == u'K' ? u'K' : u'O')
                                                : KindText(k == u'V' ? u'V' : k == u'F' ? u'F' : u'I');
            auto* item = new QListWidgetItem(o->ObjNam + QStringLiteral(" - ") + kind, ChannelBox);
            item->setData(Qt::UserRole, i);
        }
    }
    filling_ = false;
    if (ChannelBox->count() > 0)
        ChannelBox->setCurrentRow(previous >= 0 && previous < ChannelBox->count() ? previous : 0);
    channelSelected();
}

TDevice* TMultiIOModulF::selectedChannel() const {
    const TPSModul* mod = ModulP.get();
    const QListWidgetItem* item = ChannelBox->currentItem();
    if (!mod || !item) return nullptr;
    const int i = item->data(Qt::UserRole).toInt();
    return i >= 0 && i < mod->DeviceList.size() ? mod->DeviceList[i].get() : nullptr;
}

void TMultiIOModulF::channelSelected() {
    if (filling_) return;
    DeviceTypeCB->clear();
    const TDevice* d = selectedChannel();
    if (!d) return;
    for (QChar k : kKindOrder)
        if (d->HdwPoss.contains(k)) DeviceTypeCB->addItem(KindText(k), QVariant(k));
    DeviceTypeCB->setCurrentIndex(DeviceTypeCB->findData(QVariant(d->HdwDetail)));
}

void TMultiIOModulF::kindChosen(int index) {
    TDevice* d = selectedChannel();
    if (!d || index < 0) return;
    d->HdwDetail = DeviceTypeCB->itemData(index).toChar();
    ReadDevDefinition(model_, programDir_, *d);
    model_.ProjectChanged = true;
    fillChannels();
}

void TMultiIOModulF::editClick() {
    if (ChannelBox->currentRow() < 0 && ChannelBox->count() > 0) ChannelBox->setCurrentRow(0);
    const TDevice* d = selectedChannel();
    if (!d) return;
    const int n = d->TempDevListIdx;
    const QChar k = d->HdwDetail;
    const ChannelEditorKind kind = k == u'I'                ? ChannelEditorKind::BinSensor
                                   : k == u'F' || k == u'V' ? ChannelEditorKind::AnalogSensor
                                                            : ChannelEditorKind::BinAktor;
    openEditor(kind, n, n);
    fillChannels();
}

} // namespace quintor
