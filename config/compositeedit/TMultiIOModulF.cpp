/*
 * Lists the channels of a multi-IO module with the kind of each, and offers in a combo box the
 * kinds that the selected channel allows. A kind is a single letter in HdwDetail; choosing another
 * one stores the letter, reads the device definition again and refreshes the list. Each row
 * carries the index of its device, which selectedChannel uses to get back from the row to the
 * device. Only ModID 6065 fills the list.
 */
#include "config/compositeedit/TMultiIOModulF.h"

#include "config/model/ModuleCatalogue.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

namespace {
// Fixes the order in the combo box, whatever the order in HdwPoss: "VIF" is offered as I, F, V. A
// letter missing here is never offered.
const QString kKindOrder = QStringLiteral("OKIFV");
} // namespace

QString TMultiIOModulF::KindText(QChar kind) {
    switch (kind.unicode()) {
    case u'O':
        return QStringLiteral("Digitalausgang");
    case u'K':
        return QStringLiteral("Ausgang Freq.");
    case u'I':
        return QStringLiteral("Digitaleingang");
    case u'F':
        return QStringLiteral("Eingang Frequenz");
    case u'V':
        return QStringLiteral("Analogeingang");
    default:
        return {};
    }
}

TMultiIOModulF::TMultiIOModulF(ProjectModel& model, const QString& programDir, ChannelEditorHook hook,
                               QWidget* parent)
    : TChannelListShell(model, programDir, std::move(hook), QStringLiteral("Multi-IO-Modul"), parent) {
    // Opening the dialog is enough to mark the project as changed, even if the user edits nothing.
    model_.ProjectChanged = true;
    DeviceTypeCB = new QComboBox(this);
    DeviceTypeCB->setObjectName(QStringLiteral("DeviceTypeCB"));
    layout_->addWidget(DeviceTypeCB);
    addEditButton();
    BinActuatorBt = addButton(layout_, QStringLiteral("BinActuatorBt"), QStringLiteral("Schalt&aktoren"));
    BinSensorsBt = addButton(layout_, QStringLiteral("BinSensorsBt"), QStringLiteral("Binär&sensoren"));
    addChangeHintAndOk();
    // activated is sent for a choice by the user, so clearing and filling the combo box in
    // channelSelected does not end up in kindChosen.
    connect(DeviceTypeCB, &QComboBox::activated, this, &TMultiIOModulF::kindChosen);
    connect(BinActuatorBt, &QPushButton::clicked, this, [this] {
        if (ModulP && ModulP->ModID == 6065) openEditor(ChannelEditorKind::BinAktor, 0, 13);
    });
    connect(BinSensorsBt, &QPushButton::clicked, this, [this] {
        storeName();
        showName();
    });
    resize(420, 460);
}

void TMultiIOModulF::fillChannels() {
    const int previous = ChannelBox->currentRow();
    // Clearing and adding rows can move the current row; while this flag is set channelSelected
    // returns at once and does not work on a half-filled list.
    filling_ = true;
    ChannelBox->clear();
    TPSModul* mod = ModulP.get();
    if (mod && mod->ModID == 6065) {
        for (int i = 0; i < mod->DeviceList.size(); ++i) {
            TDevice* d = mod->DeviceList[i].get();
            const TPSObj* o = d ? d->ObjP.get() : nullptr;
            if (!o) continue;
            // Cells without an object get no row, so rows and device indexes can differ: if cell 1
            // of three is skipped, row 1 belongs to device 2. The index is kept in the device for
            // channelEditor and in the item for selectedChannel.
            d->TempDevListIdx = i;
            const QChar k = d->HdwDetail;
            // A letter that does not fit the direction falls back to the digital kind: an actuator
            // shows K or else O, a sensor V or F or else I.
            const QString kind = d->HdwTyp == 1 ? KindText(k == u'K' ? u'K' : u'O')
                                                : KindText(k == u'V'   ? u'V'
                                                           : k == u'F' ? u'F'
                                                                       : u'I');
            auto* item = new QListWidgetItem(o->ObjNam + QStringLiteral(" - ") + kind, ChannelBox);
            item->setData(Qt::UserRole, i);
        }
    }
    filling_ = false;
    chooseRowAgain(previous);
    // Called directly so that the combo box is brought up to date after the flag is cleared, and
    // is emptied when no row is left.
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
    // If the current letter is not among those offered, findData gives -1 and the combo box shows
    // no choice.
    DeviceTypeCB->setCurrentIndex(DeviceTypeCB->findData(QVariant(d->HdwDetail)));
}

void TMultiIOModulF::kindChosen(int index) {
    TDevice* d = selectedChannel();
    if (!d || index < 0) return;
    // The letter must be stored first, as ReadDevDefinition is handed the device and not the new
    // kind.
    d->HdwDetail = DeviceTypeCB->itemData(index).toChar();
    ReadDevDefinition(model_, programDir_, *d);
    channelKindChanged();
}

TChannelListShell::ChannelEdit TMultiIOModulF::channelEditor(const TDevice& channel) const {
    const QChar k = channel.HdwDetail;
    const ChannelEditorKind kind = k == u'I'                ? ChannelEditorKind::BinSensor
                                   : k == u'F' || k == u'V' ? ChannelEditorKind::AnalogSensor
                                                            : ChannelEditorKind::BinAktor;
    return {kind, channel.TempDevListIdx};
}

} // namespace quintor
