/*
 * Builds the dialog for one module, or a range of its channels, and moves values between its
 * widgets and the project model. Init takes the request and shows the first channel; from then on
 * ShowChannel fills the widgets from the device at AktDevIdx and StoreChannel writes them back to
 * the same device. Both work on AktObj, which ShowChannel sets and StoreChannel needs. Module
 * names change in the model while the dialog is open, so OK checks them once more before storing,
 * and reject puts the old name back.
 */
#include "config/hmactor/BinAktorF.h"

#include "common/qt/FormatSettings.h"
#include "common/qt/Named.h"
#include "common/qt/TextFields.h"
#include "config/devedit/ChannelTexts.h"
#include "config/devedit/EditorHead.h"
#include "config/devedit/SwitchTable.h"
#include "config/hmactor/ManageHeatProfsF.h"
#include "config/model/ModuleAddressChange.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "config/modulelogic/ActorRules.h"
#include "controls/EActPanel.h"
#include "controls/ExtInpEdt.h"
#include "controls/ModalRun.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

TBinAktorF::TBinAktorF(DevEditServices& services, QWidget* parent)
    : TActorEditor(services, u"BinAktorF"_s, u"Aktoren HomeMatic"_s, parent) {
    // The module's picture is a panel whose shapes choose the channel.
    ActPanel = Named(new TEActPanel(this), u"ActPanel"_s);
    ActPanel->setPanelID(1);
    ActPanel->setFixedSize(120, 90);
    QGridLayout* const head = buildHead(ActPanel);
    BezLb->setObjectName(u"BezLb"_s);
    ModTypLb->setObjectName(u"ModTypLb"_s);
    buildChannelChoice(u"Listenindex"_s);
    AktChannelSE->setMaximum(1);
    // The line edit inside the spin box is a child widget, so it has to be looked up to make it
    // read-only.
    AktChannelSE->findChild<QLineEdit*>()->setReadOnly(true); // changed by its arrows only
    takeObjectFields(BuildObjectFields(this, 12, false));
    InterfLb = new QLabel(u"Interface"_s, this);
    InterfCB = BuildGatewayChoice(this, model_.HdwInterfList.texts());
    const AddressFields address = BuildAddressFields(this);
    AdressEd = address.AdressEd;
    ChangeAddrBt = address.ChangeAddrBt;
    Memo1 = BuildNoteField(this);
    takeMacroButton(new QPushButton(u"&Makro"_s, this));
    MakroBtn->setObjectName(u"MakroBtn"_s);
    VisuBt = Named(new QPushButton(u"&Visualisierung"_s, this), u"VisuBt"_s);

    BinActorPn = Named(new QWidget(this), u"BinActorPn"_s);
    BinActorPn->setToolTip(u"Binäraktoren zur Temperaturregelung über Heiz- und Kühlgeräte "_s);
    HeatActorCB = Named(new QComboBox(BinActorPn), u"HeatActorCB"_s);
    CoolActorCB = Named(new QComboBox(BinActorPn), u"CoolActorCB"_s);
    HeatProfSE = Named(new QSpinBox(BinActorPn), u"HeatProfSE"_s);
    HeatProfSE->setRange(0, 9);
    CoolProfSE = Named(new QSpinBox(BinActorPn), u"CoolProfSE"_s);
    CoolProfSE->setRange(0, 9);
    ManageProfsBt = Named(new QPushButton(u"Profile verwalten"_s, BinActorPn), u"ManageProfsBt"_s);
    auto* climate = new QGridLayout(BinActorPn);
    climate->setContentsMargins(0, 0, 0, 0);
    climate->addWidget(new QLabel(u"Heizen"_s, BinActorPn), 0, 0);
    climate->addWidget(HeatActorCB, 0, 1);
    climate->addWidget(new QLabel(u"Profil"_s, BinActorPn), 0, 2);
    climate->addWidget(HeatProfSE, 0, 3);
    climate->addWidget(new QLabel(u"Kühlen"_s, BinActorPn), 1, 0);
    climate->addWidget(CoolActorCB, 1, 1);
    climate->addWidget(new QLabel(u"Profil"_s, BinActorPn), 1, 2);
    climate->addWidget(CoolProfSE, 1, 3);
    climate->addWidget(ManageProfsBt, 2, 1, 1, 3);
    // Hidden until ShowChannel meets a climate channel; it decides this anew for each channel it
    // shows.
    BinActorPn->hide();

    buildSwitchTable();
    buildFoot(true);
    HelpBtn->setText(u"&Hilfe"_s);
    HelpBtn->setObjectName(u"HelpBtn"_s);
    CancelBtn = Named(new QPushButton(u"&Abbruch"_s, this), u"CancelBtn"_s);

    head->setColumnStretch(1, 1);
    auto* fields = new QFormLayout;
    fields->addRow(channelChoiceRow());
    // The callback holds the local address by reference, so it may run only while this constructor
    // does.
    addObjectRows(*fields, u"Raum"_s, PlaceRow::BeforeOwnRows, [this, &address](QFormLayout& rows) {
        rows.addRow(InterfLb, InterfCB);
        rows.addRow(u"Adresse"_s, address.row);
    });
    fields->addRow(ButtonRow({MakroBtn, VisuBt}, true));
    fields->addRow(BinActorPn);
    auto* channel = new QVBoxLayout;
    channel->addLayout(fields);
    channel->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(channel, 1);
    body->addWidget(SteGrid, 1);
    stackEditor(body, CancelBtn);
    resize(860, 600);

    // This covers the time before a channel is shown. ShowChannel repeats the test and adds the
    // device's SysID to it.
    const bool gateways = model_.HdwInterfList.count() > 0;
    InterfLb->setVisible(gateways);
    InterfCB->setVisible(gateways);

    connectActorFields();
    // Both name fields act when editing in them ends, not on OK. That is why reject has a module
    // name to restore.
    connect(ModNamEdt, &QLineEdit::editingFinished, this, [this] { renameModule(true); });
    connect(ObjNamEdt, &QLineEdit::editingFinished, this, [this] { ObjNamEdtExit(); });
    connectDescription();
    connect(ChangeAddrBt, &QPushButton::clicked, this, [this] { ChangeAddrBtClick(); });
    connect(ManageProfsBt, &QPushButton::clicked, this, [this] { ManageProfsBtClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(ActPanel, &TEActPanel::ShapeButton, this, &TBinAktorF::ShapeButton);
}

TBinAktorF::~TBinAktorF() = default;

// Without a module from takeEditorRequest nothing is filled, and the handlers that use ModulP or
// AktObj test them first. The order matters: the channels are taken before ShowChannel reads
// AktDevIdx, and the table's columns are set up after it because they depend on AktObj.
void TBinAktorF::Init(const DeviceEditorRequest& request) {
    TPSModul* const edited = takeEditorRequest(request);
    if (!edited) return;
    TPSModul& module = *edited;
    if (!module.ResName.isEmpty()) {
        const QImage picture(u":/modules/"_s + module.ResName);
        // A ResName without a matching resource gives a null image, and the panel is then left as
        // it is.
        if (!picture.isNull()) ActPanel->setBitmap(picture);
    }
    takeActorChannels(module);
    if (ModulID == 6320) ChangeAddrBt->hide();
    ShowChannel();
    showChannelChoice(module);
    // ShowChannel has just set AktObj; it stays null when the channel has no device or the device
    // no object, and the table then keeps its default columns.
    if (AktObj) {
        SteGrid->setValues(actorrules::ValueChoices(*AktObj, ProgFormatSettings().DecimalSeparator));
        SteGrid->setValueHeader(actorrules::ValueHeader(*AktObj));
        SteGrid->setDurationColumn(actorrules::HasDurationColumn(*AktObj));
    }
    SteGrid->HideGridEditors();
    ChannelChange();
}

// Fills the widgets from the current device. AktObj is set before the early return, so a missing
// device leaves it null and a later StoreChannel writes nothing instead of putting these fields
// into the object shown before.
void TBinAktorF::ShowChannel() {
    TDevice* dev = device(AktDevIdx);
    AktObj = dev ? dev->ObjP.get() : nullptr;
    if (!dev || !AktObj) return;
    TPSObj& obj = *AktObj;
    // A device with SysID 10000 shows no gateway, even when the project has some.
    const bool gateways = model_.HdwInterfList.count() > 0 && dev->SysID != 10000;
    InterfLb->setVisible(gateways);
    InterfCB->setVisible(gateways);

    const bool climate = actorrules::IsClimateChannel(obj.DevCode);
    BinActorPn->setVisible(climate);
    if (climate) {
        const QStringList actors = actorrules::ClimateActorChoices(model_);
        // The lists are rebuilt on each showing, so they must be filled before the stored link is
        // looked up in them.
        HeatActorCB->clear();
        HeatActorCB->addItems(actors);
        CoolActorCB->clear();
        CoolActorCB->addItems(actors);
        // A channel without a link starts with no actuators and profile 0.
        const actorrules::ClimateLink link = actorrules::ParseClimateLink(dev->ExtHdwInfo);
        // findText gives -1 for an actuator that is not in the list, and max(0, -1) then selects
        // entry 0 rather than leaving the box without a choice.
        HeatActorCB->setCurrentIndex(std::max(0, HeatActorCB->findText(link.heatActor)));
        CoolActorCB->setCurrentIndex(std::max(0, CoolActorCB->findText(link.coolActor)));
        HeatProfSE->setValue(link.heatProfile);
        CoolProfSE->setValue(link.coolProfile);
    }

    showObjectTexts(obj, *dev, MakeObjDescr(obj.ObjNam));
    // An unknown gateway gives index -1, so the box shows no choice. StoreChannel relies on that
    // index to leave the stored gateway alone.
    InterfCB->setCurrentIndex(InterfCB->findText(dev->HdwInterf));
    AdressEd->setText(dev->AdrS);
    // Index 1 is the second channel. The table is only hidden there, and load still runs, because
    // StoreChannel writes the table back for each channel; without the load the rows of the
    // channel shown before would go into this object.
    if (ModulID == 6312) SteGrid->setVisible(AktDevIdx != 1);
    SteGrid->load(obj);
    applyActorRights(AdressEd);
    // Must follow applyActorRights, which is handed the same field and could otherwise have the
    // last word on it.
    if (ModulID == 6320) AdressEd->setEnabled(false);
}

// Writes the widgets back to the device that ShowChannel read, so it has to run before AktDevIdx
// moves on to another channel.
void TBinAktorF::StoreChannel() {
    TDevice* dev = device(AktDevIdx);
    if (!dev || !AktObj) return;
    TPSObj& obj = *AktObj;
    storeActorTexts(*dev, obj);
    // A gateway the list does not hold stays as it is.
    if (InterfCB->currentIndex() >= 0) {
        dev->HdwInterf = InterfCB->currentText();
        // The gateway is kept on the module too, so the channel stored last decides the module's
        // value.
        ModulP->HdwInterf = InterfCB->currentText();
    }
    dev->AdrS = AdressEd->text();
    RefreshDevNames(model_);
    // From here on the stored name is the one that later changes are compared with.
    MrkObjNam = obj.ObjNam;
    SteGrid->store(obj);
    // Other channels must skip this: the climate boxes are filled for climate channels only and
    // may still hold the choices of one shown earlier.
    if (actorrules::IsClimateChannel(obj.DevCode))
        dev->ExtHdwInfo = actorrules::FormatClimateLink(
            {HeatActorCB->currentText(), HeatProfSE->value(), CoolActorCB->currentText(), CoolProfSE->value()});
}

void TBinAktorF::ObjNamEdtExit() {
    if (nameModuleByObject()) BezLb->setText(ModulP->Name);
}

void TBinAktorF::InterfCBEnter() {
    warnGatewayChange();
}

// Devices with BusTyp 10000 are entered without the address warning.
void TBinAktorF::AdressEdEnter() {
    const TDevice* dev = device(AktDevIdx);
    if (dev && dev->BusTyp == 10000) return;
    warnAddressChange(MessageKind::Warning);
}

// Gives each device of the module the new address and keeps its channel suffix, including devices
// outside the edited range. For example, with a device suffix of ":2" and the field showing
// "ABC:2", colon is 3 and mid(3, 4) yields ":2", so this device's new address goes into the field.
// The old text is read before the loop because the field is rewritten inside it.
void TBinAktorF::ChangeAddrBtClick() {
    if (!ModulP) return;
    if (!AskNewModuleAddress(model_, *ModulP)) return;
    const QString address = ModulP->AdrS;
    const QString shown = AdressEd->text();
    const int colon = shown.indexOf(u':');
    for (int i = 0; i < ModulP->DeviceList.size(); ++i) {
        TDevice* dev = device(i);
        // Gaps in the device list are skipped, yet i still counts them, so the index handed to
        // ChannelSuffix stays the position in the list.
        if (!dev) continue;
        const QString suffix = actorrules::ChannelSuffix(dev->AdrS, i);
        dev->AdrS = address + suffix;
        if (colon >= 0 && shown.mid(colon, 4) == suffix) AdressEd->setText(dev->AdrS);
    }
}

void TBinAktorF::ManageProfsBtClick() {
    // The dialog gets the settings text by reference and writes it on its own OK, so its result
    // needs no handling here.
    TManageHeatProfsF profiles(model_.EinstData.HeatProfs, this);
    ExecModal(profiles);
}

// The checks come first: a refused name returns with the dialog still open and the shown channel
// not yet stored.
void TBinAktorF::OKBtnClick() {
    if (!ModulP || !CheckObjName()) return;
    // A visible name field names the module itself. With the field hidden, the module follows the
    // object's name, but only if the whole module is edited (MinChannel -1); for a channel range
    // its name is left alone. This runs before StoreChannel, which overwrites MrkObjNam.
    if (!ModNamEdt->isHidden()) {
        if (!channeltexts::RenameModule(model_, *ModulP, *ModNamEdt, MrkModNam, true)) return;
    } else if (MinChannel == -1) {
        if (!channeltexts::NameModuleByObject(model_, *ModulP, *ObjNamEdt, MrkModNam, MrkObjNam)) return;
    }
    StoreChannel();
    markChanged();
    accept();
}

// MrkModNam holds the name to return to. The name lists are refreshed only if the name really
// differs, and closing the window by its frame ends here as well.
void TBinAktorF::reject() {
    // the name fields rename the module as they are left
    if (ModulP && ModulP->Name != MrkModNam) {
        ModulP->Name = MrkModNam;
        RefreshModulNames(model_);
    }
    QDialog::reject();
}

// Shape ids count from 0 and the channel field from 1. With the offset of 1000, a long press on
// shape 1 arrives as 1001, becomes 1 and selects channel 2, the same as a short press.
void TBinAktorF::ShapeButton(int panelId, int shapeId) {
    if (shapeId >= TEActPanel::LongPressOffset) shapeId -= TEActPanel::LongPressOffset;
    if (panelId == 1) AktChannelSE->setValue(shapeId + 1);
}

// The warnings come as a field is entered, before anything is typed. The event is passed on
// afterwards, so the field still receives its focus.
bool TBinAktorF::eventFilter(QObject* watched, QEvent* event) {
    if (EnteredByUser(event)) {
        if (watched == InterfCB) InterfCBEnter();
        if (watched == AdressEd) AdressEdEnter();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quintor
