/*
 * Shows a module's channels as table rows, lets the user edit them and writes the result back to
 * the model. Init picks the setup and the starting channel, then calls ShowChannel, SetKeyLayout
 * and FillAddressColumn in that order; it has to run before the first show, because FormShow reads
 * setup_. AktDevIdx and AktObj hold the channel shown, whereas addresses go by table row, so
 * channelOfRow ties the two together and guards the writes. An address reaches its device as soon
 * as the field is left, but the module's own address follows only in StoreChannel, which
 * OKBtnClick runs before accepting.
 */
#include "config/hmsensor/TBinSensorF.h"

#include "common/qt/TextFields.h"
#include "config/devedit/AddressLearning.h"
#include "config/devedit/ChannelTexts.h"
#include "config/devedit/EditorHead.h"
#include "config/devedit/KeyMacros.h"
#include "config/devedit/LearnCancelF.h"
#include "config/hmkeys/KeyEvents.h"
#include "config/hmkeys/ModuleAddress.h"
#include "config/hmkeys/ModuleRegistration.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "config/peers/BidCosService.h"
#include "config/peers/InterfacePrograms.h"
#include "config/peers/PeerPorts.h"
#include "controls/Beep.h"
#include "controls/ExtInpEdt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

TBinSensorF::TBinSensorF(DevEditServices& services, QWidget* parent)
    : TKeyTableEditor(services, u"BinSensorF"_s, u"Taster- und Binärsensoren"_s, parent) {
    buildHead();
    Image1->setObjectName(u"ModulPictPnl"_s);
    Image1->hide();
    takeObjectFields(BuildObjectFields(this, 12));
    InterfCB = BuildGatewayChoice(this, model_.HdwInterfList.texts());

    buildKeyTable({72, 110, 150}, 350);
    // The field is a child of the viewport, so its position is in the same coordinates as the
    // table cells it covers.
    auto* address = new QLineEdit(SteGrid->viewport());
    address->setMaxLength(32);
    takeAddressField(address);

    buildAddressCheck();
    buildMacroButtons(u"Makro lös&chen"_s);
    buildReceiveButton();
    RegisterButtonBt = new QPushButton(u"&Taste registrieren"_s, this);
    RegisterButtonBt->setObjectName(u"RegisterButtonBt"_s);
    RegisterModulBt = new QPushButton(u"M&odul registrieren"_s, this);
    RegisterModulBt->setObjectName(u"RegisterModulBt"_s);
    // Stays hidden until FormShow swaps it in for modules that register as a whole.
    RegisterModulBt->hide();
    ChangeAddrBt = new QPushButton(u"Adresse ä&ndern"_s, this);
    VisuBt = new QPushButton(u"&Visualisierung"_s, this);
    buildFoot(true);
    learning_ = std::make_unique<AddressLearning>(services, this, status_);

    auto* fields = new QFormLayout;
    addObjectRows(*fields, u"Raum"_s, PlaceRow::BeforeOwnRows,
                  [this](QFormLayout& rows) { rows.addRow(u"Interface"_s, InterfCB); });
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addStretch();
    QHBoxLayout* const body = keyTableBody(left, {WorkMakro, SelectMakroBtn, DelMakroBtn, AdressEditCB, RecAdrBt,
                                                  RegisterButtonBt, RegisterModulBt, ChangeAddrBt, VisuBt});
    stackEditor(body);

    connectKeyTable();
    connect(SteGrid, &QTableWidget::cellDoubleClicked, this, &TBinSensorF::WorkMakroClick);
    connect(WorkMakro, &QPushButton::clicked, this, &TBinSensorF::WorkMakroClick);
    connect(RecAdrBt, &QPushButton::clicked, this, &TBinSensorF::RecAdrBtClick);
    connect(RegisterButtonBt, &QPushButton::clicked, this, &TBinSensorF::RegisterButtonBtClick);
    connect(RegisterModulBt, &QPushButton::clicked, this, &TBinSensorF::RegisterModulBtClick);
    connect(ChangeAddrBt, &QPushButton::clicked, this, &TBinSensorF::ChangeAddrBtClick);
    connect(OKBtn, &QPushButton::clicked, this, &TBinSensorF::OKBtnClick);
    // textEdited fires for user input only, so the setText below does not call this handler again.
    // Writing back only on a difference keeps the cursor in place while the text is acceptable.
    connect(ModNamEdt, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString safe = SafeText(text);
        if (safe != text) ModNamEdt->setText(safe);
    });
    connectNameFields(false);
    resize(900, 560);
}

// Defined here because the header only forward declares AddressLearning, and unique_ptr needs the
// complete type to delete it.
TBinSensorF::~TBinSensorF() = default;

int TBinSensorF::channelCount() const {
    return ModulP ? int(ModulP->DeviceList.size()) : 0;
}

// Adds back the header row that SetKeyLayout subtracts: a layout of 7 rows gives 6 grid rows and a
// result of 7.
int TBinSensorF::rowCount() const {
    return SteGrid->rowCount() + 1;
}

int TBinSensorF::columnCount() const {
    return SteGrid->columnCount();
}

// Row r shows channel r - 1, or MinChannel + r - 1 with a range.
int TBinSensorF::rowOfChannel(int i) const {
    // With MinChannel 4, channel 5 lands in row 5 + 1 - 4 = 2; without a range it lands in row 6.
    return i + 1 - (MinChannel == -1 ? 0 : MinChannel);
}

void TBinSensorF::Init(const DeviceEditorRequest& request) {
    Initialisation = true;
    TPSModul* const edited = showEditorRequest(request);
    if (!edited) return;
    TPSModul& module = *edited;
    const int count = channelCount();
    // The setup is chosen from the CntDev the module came with, before it is trimmed below.
    setup_ = hmkeys::SetupForModule(ModulID, module.CntDev, module.ModTyp);
    if (setup_.rangeZeroToOne) {
        MinChannel = 0;
        MaxChannel = 1;
    }
    takeChannelRange(count - 1);
    // Without a range, CntDev may not exceed the channels that exist: 6 with a DeviceList of 3
    // becomes 3.
    if (MinChannel == -1 && module.CntDev > count) module.CntDev = std::uint16_t(count);
    AktModulBtns = setup_.keys;
    // The start index may lie beyond the last channel, for instance 3 in a module with two;
    // ShowChannel corrects it to 1.
    AktDevIdx = setup_.first == hmkeys::FirstChannel::Three        ? 3
                : setup_.first == hmkeys::FirstChannel::MinChannel ? std::max(0, MinChannel)
                                                                   : 0;
    if (setup_.hideRegisterButton) RegisterButtonBt->hide();
    if (setup_.hideReceiveButton) RecAdrBt->hide();
    if (setup_.showPicture) Image1->show();
    if (setup_.hideAddressEdit) {
        AdressEditCB->hide();
        ChangeAddrBt->hide();
    }
    if (setup_.hideModuleName) ModNamEdt->hide();
    OldChannel = -1;
    NewChannel = 0;
    // ShowChannel comes first because it may correct AktDevIdx, whose device SetKeyLayout then
    // inspects. The cells are filled last, once the table has its final size.
    ShowChannel();
    SetKeyLayout();
    FillAddressColumn();
    Initialisation = false;
    if (MinChannel != -1 || module.CntDev < 2) ModNamEdt->hide();
    showModuleNameLabel();
}

void TBinSensorF::SetKeyLayout() {
    const TDevice* shown = device(AktDevIdx);
    const hmkeys::ShownDevice kind = !shown                            ? hmkeys::ShownDevice::None
                                     : shown->ValueType == u"SENSOR"_s ? hmkeys::ShownDevice::Sensor
                                                                       : hmkeys::ShownDevice::Other;
    const int channels = MinChannel == -1 ? channelCount() : ActChannelTo - ActChannelFrom + 1;
    const hmkeys::KeyTableLayout layout =
        hmkeys::LayoutForModule(ModulID, AktModulBtns, channels, MinChannel, kind);
    SteGrid->setColumnCount(layout.columns);
    // The grid does not count the header row; the lower bound keeps a layout of 0 rows from asking
    // for -1.
    SteGrid->setRowCount(std::max(0, layout.rows - 1));
    SteGrid->setHorizontalHeaderItem(1, new QTableWidgetItem(u"Makro"_s));
    if (layout.columns > 2) SteGrid->setHorizontalHeaderItem(2, new QTableWidgetItem(u"Adresse"_s));
    if (layout.setHeader) SteGrid->setHorizontalHeaderItem(0, new QTableWidgetItem(layout.header));
    // Cell rows count from 1 but labels from 0; value() yields an empty text when there are fewer
    // labels than rows.
    if (layout.setLabels)
        for (int r = 1; r <= SteGrid->rowCount(); ++r)
            setCell(0, r, layout.labels.value(r - 1));
}

void TBinSensorF::FillAddressColumn() {
    for (int i = ActChannelFrom; i <= ActChannelTo; ++i) {
        const TDevice* dev = device(i);
        if (!dev) continue;
        const int row = rowOfChannel(i);
        setCell(2, row, dev->AdrS);
        if (const TPSObj* obj = dev->ObjP.get()) setCell(1, row, MakroUseInfo(*obj));
    }
}

void TBinSensorF::ShowChannel() {
    // std::clamp needs its lower bound to be no greater than the upper one, hence the inner max
    // for a MaxChannel below MinChannel.
    if (MinChannel != -1) AktDevIdx = std::clamp(AktDevIdx, MinChannel, std::max(MinChannel, MaxChannel));
    const int count = channelCount();
    if (AktDevIdx >= count && count > 0) {
        // A key row without a channel of its own shows the module's last channel.
        AktDevIdx = count - 1;
        MaxChannel = count - 1;
    }
    TDevice* dev = device(AktDevIdx);
    AktObj = dev ? dev->ObjP.get() : nullptr;
    if (!dev || !AktObj) return;
    if (dev->BusTyp != 2001 && dev->BusTyp != 2010) RegisterButtonBt->hide();
    const TPSObj& obj = *AktObj;
    showObjectTexts(obj, *dev, MakeObjDescr(obj.ObjNam));
    // A gateway name that is not in the list gives -1, which leaves the box without a selection.
    InterfCB->setCurrentIndex(InterfCB->findText(dev->HdwInterf));
    applyRights({SteGrid, WorkMakro, SelectMakroBtn, DelMakroBtn}, {RecAdrBt, RegisterButtonBt});
}

void TBinSensorF::StoreChannel() {
    TDevice* const dev = storeShownTexts();
    if (!dev) return;
    dev->HdwInterf = InterfCB->currentText();
    // When the module moves to the address of the channel shown, other rows may change too, so the
    // whole column is refilled.
    if (ModulP && hmkeys::MoveModuleToChannelAddress(*ModulP, dev->AdrS)) {
        FillAddressColumn();
        // An address field still open would write its old text back in AdrInpExit. It gets the new
        // module address and keeps its own channel part: "ABC0001234:2" becomes the new address
        // followed by ":2".
        if (!AdrInp->isHidden()) {
            const QString text = AdrInp->text();
            const qsizetype colon = text.indexOf(u':');
            AdrInp->setText(ModulP->AdrS + (colon >= 0 ? text.mid(colon) : QString()));
        }
    }
    RefreshDevNames(model_);
}

// While OldChannel is -1, as Init sets it, no cell counts as kept, even if column and row match.
bool TBinSensorF::keepsCell(int column, int row) const {
    return column == AktSteGridCol && row == AktSteGridRow && OldChannel != -1;
}

// Searches by row instead of inverting the formula, so a row without a device yields -1: with a
// single channel, row 1 gives 0 and row 2 gives -1.
int TBinSensorF::channelOfRow(int row) const {
    for (int i = ActChannelFrom; i <= ActChannelTo; ++i)
        if (device(i) && rowOfChannel(i) == row) return i;
    return -1;
}

bool TBinSensorF::rowHasChannel(int row) {
    if (channelOfRow(row) >= 0) return true;
    model_.prompts().showMessage(MessageKind::Error, hmkeys::RowWithoutChannel(row));
    return false;
}

void TBinSensorF::openAddressField(int row) {
    // Refused before the field is shown; a field that stays hidden makes AdrInpExit do nothing.
    if (!rowHasChannel(row)) return;
    AdrInp->setText(cell(2, row));
    AdrInp->show();
    AdrInp->setFocus();
}

// Registration is blocked while an address is being typed; AdrInpExit releases it.
void TBinSensorF::AdrInpEnter() {
    RegisterButtonBt->setEnabled(false);
}

// Commits to AktSteGridRow, so it must run before the selection moves to another row. A hidden
// field has nothing to commit, which makes a second call a no-op.
void TBinSensorF::AdrInpExit() {
    if (AdrInp->isHidden()) return;
    takeAddress(AktSteGridRow, AdrInp->text());
    AdrInp->hide();
    RegisterButtonBt->setEnabled(true);
}

// Takes the device from the row, not from AktDevIdx, because a row without its own channel
// displays another channel's data.
void TBinSensorF::takeAddress(int row, const QString& address) {
    TDevice* dev = device(channelOfRow(row));
    if (!dev) return;
    setCell(2, row, address);
    dev->AdrS = address;
}

int TBinSensorF::macroRow() const {
    return currentRow();
}

void TBinSensorF::WorkMakroClick() {
    // The row is settled before the macro page opens, since ShowChannel may change AktDevIdx
    // afterwards.
    const int row = AktSteGridRow >= 1 ? AktSteGridRow : AktDevIdx + 1;
    if (!services_.openMacroPage(AktObj)) return;
    ShowChannel();
    if (AktObj) setCell(1, row, MakroUseInfo(*AktObj));
}

void TBinSensorF::ChangeAddrBtClick() {
    if (ModulP && hmkeys::AskAndChangeModuleAddress(model_, *ModulP)) FillAddressColumn();
}

void TBinSensorF::InterfCBEnter() {
    warnGatewayChange();
}

void TBinSensorF::OKBtnClick() {
    // A rejected name stops here, before anything is written. The open address field is committed
    // next, so that StoreChannel sees the new channel address when it moves the module.
    if (!CheckObjName()) return;
    if (!AdrInp->isHidden()) AdrInpExit();
    if (!ModNamEdt->isHidden()) renameModule(false);
    StoreChannel();
    markChanged(true);
    accept();
}

void TBinSensorF::showEvent(QShowEvent* event) {
    TDeviceEditor::showEvent(event);
    if (shown_) return;
    // Set before FormShow, whose warning may run an event loop in which another show event could
    // arrive. Later shows skip the start-up work.
    shown_ = true;
    FormShow();
}

// The PC's BidCoS service is started when the PC itself talks to the devices.
void TBinSensorF::FormShow() {
    const TEinstData& e = model_.EinstData;
    if (!e.DravxInCent && !e.HardwareDisabled && !e.DeactivateBidCos && services_.programs) {
        TBidCosService& service = services_.programs->bidCos();
        // A service already running is left alone; a failed start only warns, and the editor stays
        // open.
        if (service.state() != TBidCosState::Running && !service.start())
            model_.prompts().showMessage(MessageKind::Warning, u"Fehler beim Starten des Bidcos-Services"_s);
    }
    if (setup_.registerWholeModule) {
        RegisterButtonBt->hide();
        RegisterModulBt->show();
    }
}

bool TBinSensorF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == AdrInp && event->type() == QEvent::FocusIn) AdrInpEnter();
    if (watched == InterfCB && EnteredByUser(event)) InterfCBEnter();
    // Both events are only observed here and still go on to the base class.
    return TKeyTableEditor::eventFilter(watched, event);
}

} // namespace quintor
