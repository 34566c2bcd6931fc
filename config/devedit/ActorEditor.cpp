/*
 * Supplies the parts that actor editors share: the channel spin box, the switch table, the macro
 * button and the change from one channel to the next. The build functions and takeMacroButton must
 * run before connectActorFields, which connects to their widgets. The spin box counts from 1,
 * while AktDevIdx is an index into the module's devices, and OldChannel remembers the number shown
 * last.
 */
#include "config/devedit/ActorEditor.h"

#include "config/devedit/SwitchTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace quintor {

using namespace Qt::StringLiterals;

TActorEditor::~TActorEditor() = default;

void TActorEditor::buildChannelChoice(const QString& label) {
    channelLb_ = new QLabel(label, this);
    AktChannelSE = new QSpinBox(this);
    AktChannelSE->setObjectName(u"AktChannelSE"_s);
    AktChannelSE->setMinimum(1);
}

// The returned layout has no parent yet; the caller must add it to another layout.
QHBoxLayout* TActorEditor::channelChoiceRow() const {
    auto* row = new QHBoxLayout;
    row->addWidget(channelLb_);
    row->addWidget(AktChannelSE);
    row->addStretch();
    return row;
}

void TActorEditor::buildSwitchTable() {
    SteGrid = new TSwitchTable(model_, this);
    SteGrid->setObjectName(u"SwitchTable"_s);
}

void TActorEditor::takeMacroButton(QPushButton* button) {
    MakroBtn = button;
    MakroBtn->setToolTip(u"Hier können Anweisungen hinterlegt werden, die alle 5 Sekunden ausgeführt werden"_s);
}

void TActorEditor::connectActorFields() {
    connect(AktChannelSE, &QSpinBox::valueChanged, this, [this] { ChannelChange(); });
    connect(MakroBtn, &QPushButton::clicked, this, [this] {
        // ShowChannel reloads the object only when the macro page reports true.
        if (services_.openMacroPage(AktObj)) ShowChannel();
    });
    connect(VisuBt, &QPushButton::clicked, this, [this] { services_.openVisuPage(AktObj); });
    connect(SteGrid, &TSwitchTable::timeInputError, this, [this](int lParam) {
        status_->setText(lParam == 1 ? u"Diese Eingabe entspricht keiner gültigen Zeit und wurde automatisch verändert"_s
                                     : QString());
    });
}

void TActorEditor::takeActorChannels(const TPSModul& module) {
    // -1 means no channel has been shown yet, so the first ChannelChange does not store unfilled
    // fields.
    OldChannel = -1;
    AktDevIdx = 0;
    showModuleNames(module);
    takeChannelRange(module.CntDev - 1);
    if (MinChannel != -1) AktDevIdx = MinChannel;
}

void TActorEditor::showChannelChoice(const TPSModul& module) {
    ActChannelCnt = ActChannelTo - ActChannelFrom + 1;
    {
        // Without the blocker, setting the value could start ChannelChange during setup.
        const QSignalBlocker block(AktChannelSE);
        AktChannelSE->setValue(1);
        if (ActChannelCnt < 2) {
            AktChannelSE->hide();
            ModNamEdt->hide();
        } else {
            AktChannelSE->setMaximum(ActChannelCnt);
        }
    }
    if (module.CntDev < 2) ModNamEdt->hide();
    channelLb_->setVisible(!AktChannelSE->isHidden());
    showModuleNameLabel();
}

void TActorEditor::applyActorRights(QWidget* address) {
    applyRights({MakroBtn}, {address});
    SteGrid->setEditable((services_.accessRightsMask & 0x80) == 0);
}

void TActorEditor::ChannelChange() {
    status_->clear();
    // Stops a nested call while a change is still running.
    if (Channelchanging) return;
    Channelchanging = true;
    if (CheckObjName()) {
        SteGrid->HideGridEditors();
        if (OldChannel != -1) StoreChannel();
        OldChannel = AktChannelSE->value();
        // With ActChannelFrom 4, choice 2 gives index 5. StoreChannel above still needs the old
        // index.
        AktDevIdx = AktChannelSE->value() + ActChannelFrom - 1;
        ShowChannel();
    } else if (OldChannel > 0) {
        // A rejected name puts the old number back without triggering another change.
        const QSignalBlocker block(AktChannelSE);
        AktChannelSE->setValue(OldChannel);
    }
    Channelchanging = false;
}

} // namespace quintor
