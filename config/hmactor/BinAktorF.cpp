#include "config/hmactor/BinAktorF.h"

#include "common/qt/FormatSettings.h"
#include "common/qt/TextFields.h"
#include "config/devedit/ChannelTexts.h"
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

namespace {
// Shown once in a program run, the first time the gateway field is entered.
bool InterfWarningShown = false;

// A field entered by the user, not given the focus back by a closing dialog.
bool enteredByUser(const QEvent* event) {
    if (event->type() != QEvent::FocusIn) return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}
} // namespace

TBinAktorF::TBinAktorF(DevEditServices& services, QWidget* parent)
    : QDialog(parent), services_(services), model_(services.model) {
    setWindowTitle(u"Aktoren HomeMatic"_s);
    setObjectName(u"BinAktorF"_s);

    BezLb = new QLabel(this);
    BezLb->setObjectName(u"BezLb"_s);
    QFont bold = BezLb->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    BezLb->setFont(bold);
    ModTypLb = new QLabel(this);
    ModTypLb->setObjectName(u"ModTypLb"_s);
    ActPanel = new TEActPanel(this);
    ActPanel->setObjectName(u"ActPanel"_s);
    ActPanel->setPanelID(1);
    ActPanel->setFixedSize(120, 90);
    ModNamLb = new QLabel(u"Modul - Bezeichnung"_s, this);
    ModNamEdt = new QLineEdit(this);
    ModNamEdt->setObjectName(u"ModNamEdt"_s);
    ChannelBezLb = new QLabel(u"Listenindex"_s, this);
    AktChannelSE = new QSpinBox(this);
    AktChannelSE->setObjectName(u"AktChannelSE"_s);
    AktChannelSE->setMinimum(1);
    AktChannelSE->setMaximum(1);
    AktChannelSE->findChild<QLineEdit*>()->setReadOnly(true); // changed by its arrows only
    ObjNamEdt = new TExtInpEdt(this);
    ObjNamEdt->setObjectName(u"ObjNamEdt"_s);
    ObjNamEdt->Init(1, 32, 12, 1);
    ObjDescrEdt = new QLineEdit(this);
    ObjDescrEdt->setObjectName(u"ObjDescrEdt"_s);
    LocationEd = new QLineEdit(this);
    LocationEd->setObjectName(u"LocationEd"_s);
    InterfLb = new QLabel(u"Interface"_s, this);
    InterfCB = new QComboBox(this);
    InterfCB->setObjectName(u"InterfCB"_s);
    InterfCB->installEventFilter(this);
    AdressEd = new QLineEdit(this);
    AdressEd->setObjectName(u"AdressEd"_s);
    AdressEd->setMaxLength(32);
    AdressEd->installEventFilter(this);
    ChangeAddrBt = new QPushButton(u"Adresse ä&ndern"_s, this);
    ChangeAddrBt->setObjectName(u"ChangeAddrBt"_s);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setMaximumHeight(60);
    MakroBtn = new QPushButton(u"&Makro"_s, this);
    MakroBtn->setObjectName(u"MakroBtn"_s);
    MakroBtn->setToolTip(u"Hier können Anweisungen hinterlegt werden, die alle 5 Sekunden ausgeführt werden"_s);
    VisuBt = new QPushButton(u"&Visualisierung"_s, this);
    VisuBt->setObjectName(u"VisuBt"_s);

    BinActorPn = new QWidget(this);
    BinActorPn->setObjectName(u"BinActorPn"_s);
    BinActorPn->setToolTip(u"Binäraktoren zur Temperaturregelung über Heiz- und Kühlgeräte "_s);
    HeatActorCB = new QComboBox(BinActorPn);
    HeatActorCB->setObjectName(u"HeatActorCB"_s);
    CoolActorCB = new QComboBox(BinActorPn);
    CoolActorCB->setObjectName(u"CoolActorCB"_s);
    HeatProfSE = new QSpinBox(BinActorPn);
    HeatProfSE->setObjectName(u"HeatProfSE"_s);
    HeatProfSE->setRange(0, 9);
    CoolProfSE = new QSpinBox(BinActorPn);
    CoolProfSE->setObjectName(u"CoolProfSE"_s);
    CoolProfSE->setRange(0, 9);
    ManageProfsBt = new QPushButton(u"Profile verwalten"_s, BinActorPn);
    ManageProfsBt->setObjectName(u"ManageProfsBt"_s);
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
    BinActorPn->hide();

    SteGrid = new TSwitchTable(model_, this);
    SteGrid->setObjectName(u"SwitchTable"_s);
    HelpBtn = new QPushButton(u"&Hilfe"_s, this);
    HelpBtn->setObjectName(u"HelpBtn"_s);
    OKBtn = new QPushButton(u"&OK"_s, this);
    OKBtn->setObjectName(u"OKBtn"_s);
    CancelBtn = new QPushButton(u"&Abbruch"_s, this);
    CancelBtn->setObjectName(u"CancelBtn"_s);
    StatusBar = new QLabel(this);
    channeltexts::ShowNameFieldErrors(*ObjNamEdt, *StatusBar);
    StatusBar->setObjectName(u"StatusBar"_s);
    StatusBar->setFrameShape(QFrame::StyledPanel);

    auto* head = new QGridLayout;
    head->addWidget(BezLb, 0, 0, 1, 2);
    head->addWidget(ModTypLb, 1, 0, 1, 2);
    head->addWidget(ModNamLb, 2, 0);
    head->addWidget(ModNamEdt, 2, 1);
    head->addWidget(ActPanel, 0, 2, 3, 1);
    head->setColumnStretch(1, 1);
    auto* channelRow = new QHBoxLayout;
    channelRow->addWidget(ChannelBezLb);
    channelRow->addWidget(AktChannelSE);
    channelRow->addStretch();
    auto* fields = new QFormLayout;
    fields->addRow(channelRow);
    fields->addRow(u"Objektname"_s, ObjNamEdt);
    fields->addRow(u"Bezeichnung"_s, ObjDescrEdt);
    fields->addRow(u"Raum"_s, LocationEd);
    fields->addRow(InterfLb, InterfCB);
    auto* address = new QHBoxLayout;
    address->addWidget(AdressEd, 1);
    address->addWidget(ChangeAddrBt);
    fields->addRow(u"Adresse"_s, address);
    fields->addRow(u"Notiz"_s, Memo1);
    auto* pages = new QHBoxLayout;
    pages->addWidget(MakroBtn);
    pages->addWidget(VisuBt);
    pages->addStretch();
    fields->addRow(pages);
    fields->addRow(BinActorPn);
    auto* channel = new QVBoxLayout;
    channel->addLayout(fields);
    channel->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(channel, 1);
    body->addWidget(SteGrid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(StatusBar, 1);
    bottom->addWidget(HelpBtn);
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(body);
    layout->addLayout(bottom);
    resize(860, 600);

    const bool gateways = model_.HdwInterfList.count() > 0;
    InterfLb->setVisible(gateways);
    InterfCB->setVisible(gateways);
    for (int i = 0; i < model_.HdwInterfList.count(); ++i)
        InterfCB->addItem(model_.HdwInterfList.text(i));

    connect(AktChannelSE, &QSpinBox::valueChanged, this, [this] { AktChannelSEChange(); });
    connect(ModNamEdt, &QLineEdit::editingFinished, this, [this] { ModNamEdtExit(); });
    connect(ObjNamEdt, &QLineEdit::editingFinished, this, [this] { ObjNamEdtExit(); });
    connect(ObjDescrEdt, &QLineEdit::editingFinished, this,
            [this] { ObjDescrEdt->setText(SafeText(ObjDescrEdt->text())); });
    connect(ChangeAddrBt, &QPushButton::clicked, this, [this] { ChangeAddrBtClick(); });
    connect(ManageProfsBt, &QPushButton::clicked, this, [this] { ManageProfsBtClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(MakroBtn, &QPushButton::clicked, this, [this] {
        if (services_.openMacroPage(AktObj)) ShowChannel();
    });
    connect(VisuBt, &QPushButton::clicked, this, [this] { services_.openVisuPage(AktObj); });
    connect(SteGrid, &TSwitchTable::timeInputError, this, [this](int lParam) {
        StatusBar->setText(lParam == 1
                               ? u"Diese Eingabe entspricht keiner gültigen Zeit und wurde automatisch verändert"_s
                               : QString());
    });
    connect(ActPanel, &TEActPanel::ShapeButton, this, &TBinAktorF::ShapeButton);
}

TBinAktorF::~TBinAktorF() = default;

QString TBinAktorF::statusText() const {
    return StatusBar->text();
}

void TBinAktorF::Init(const DeviceEditorRequest& request) {
    takeRequest(request);
    if (request.mode == 1) {
        ModNamEdt->setReadOnly(true);
        ObjNamEdt->setReadOnly(true);
    }
    if (!ModulP) return;
    TPSModul& module = *ModulP;
    if (!module.ResName.isEmpty()) {
        const QImage picture(u":/modules/"_s + module.ResName);
        if (!picture.isNull()) ActPanel->setBitmap(picture);
    }
    OldChannel = -1;
    ModulID = request.modId;
    AktDevIdx = 0;
    ModNamEdt->setText(module.Name);
    MrkModNam = module.Name;
    BezLb->setText(module.Name);
    ModTypLb->setText(module.ModTyp);
    if (MinChannel == -1) {
        ActChannelFrom = 0;
        ActChannelTo = module.CntDev - 1;
    } else {
        ActChannelFrom = MinChannel;
        AktDevIdx = MinChannel;
        ActChannelTo = MaxChannel;
    }
    if (ModulID == 6320) ChangeAddrBt->hide();
    ShowChannel();
    ActChannelCnt = ActChannelTo - ActChannelFrom + 1;
    {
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
    ModNamLb->setVisible(!ModNamEdt->isHidden());
    if (AktObj) {
        SteGrid->setValues(actorrules::ValueChoices(*AktObj, ProgFormatSettings().DecimalSeparator));
        SteGrid->setValueHeader(actorrules::ValueHeader(*AktObj));
        SteGrid->setDurationColumn(actorrules::HasDurationColumn(*AktObj));
    }
    ChannelBezLb->setVisible(!AktChannelSE->isHidden());
    SteGrid->HideGridEditors();
    AktChannelSEChange();
}

void TBinAktorF::AktChannelSEChange() {
    StatusBar->clear();
    if (Channelchanging) return;
    Channelchanging = true;
    if (!CheckObjName()) {
        const QSignalBlocker block(AktChannelSE);
        if (OldChannel > 0) AktChannelSE->setValue(OldChannel);
        Channelchanging = false;
        return;
    }
    SteGrid->HideGridEditors();
    if (OldChannel != -1) StoreChannel();
    OldChannel = AktChannelSE->value();
    AktDevIdx = AktChannelSE->value() + ActChannelFrom - 1;
    ShowChannel();
    Channelchanging = false;
}

void TBinAktorF::ShowChannel() {
    TDevice* dev = device(AktDevIdx);
    AktObj = dev ? dev->ObjP.get() : nullptr;
    if (!dev || !AktObj) return;
    TPSObj& obj = *AktObj;
    const bool gateways = model_.HdwInterfList.count() > 0 && dev->SysID != 10000;
    InterfLb->setVisible(gateways);
    InterfCB->setVisible(gateways);

    const bool climate = actorrules::IsClimateChannel(obj.DevCode);
    BinActorPn->setVisible(climate);
    if (climate) {
        const QStringList actors = actorrules::ClimateActorChoices(model_);
        HeatActorCB->clear();
        HeatActorCB->addItems(actors);
        CoolActorCB->clear();
        CoolActorCB->addItems(actors);
        // A channel without a link starts with no actuators and profile 0.
        const actorrules::ClimateLink link = actorrules::ParseClimateLink(dev->ExtHdwInfo);
        HeatActorCB->setCurrentIndex(std::max(0, HeatActorCB->findText(link.heatActor)));
        CoolActorCB->setCurrentIndex(std::max(0, CoolActorCB->findText(link.coolActor)));
        HeatProfSE->setValue(link.heatProfile);
        CoolProfSE->setValue(link.coolProfile);
    }

    ObjNamEdt->setText(MakeObjDescr(obj.ObjNam));
    MrkObjNam = obj.ObjNam;
    ObjDescrEdt->setText(obj.ObjDescr);
    LocationEd->setText(dev->Location);
    InterfCB->setCurrentIndex(InterfCB->findText(dev->HdwInterf));
    AdressEd->setText(dev->AdrS);
    if (ModulID == 6312) SteGrid->setVisible(AktDevIdx != 1);
    Memo1->setPlainText(obj.Note.texts().join(u'\n'));
    SteGrid->load(obj);
    applyRights();
}

void TBinAktorF::applyRights() {
    const int rights = services_.accessRightsMask;
    const bool macros = (rights & 0x10) == 0;
    const bool modules = (rights & 0x03) == 0;
    MakroBtn->setEnabled(macros);
    ObjNamEdt->setEnabled(macros && modules);
    AdressEd->setEnabled(modules && ModulID != 6320);
    ModNamEdt->setEnabled(modules);
    Memo1->setEnabled(modules);
    LocationEd->setEnabled(modules);
    ObjDescrEdt->setEnabled((rights & 0x04) == 0);
    const bool table = (rights & 0x80) == 0;
    SteGrid->setEditable(table);
}

void TBinAktorF::StoreChannel() {
    TDevice* dev = device(AktDevIdx);
    if (!dev || !AktObj) return;
    TPSObj& obj = *AktObj;
    channeltexts::StoreObjectTexts(model_, obj, ObjNamEdt->text(), ObjDescrEdt->text(),
                                   Memo1->toPlainText().split(u'\n'), MrkObjNam);
    if (Memo1->toPlainText().isEmpty()) obj.Note.clear();
    dev->DevNam = obj.ObjNam;
    dev->Location = LocationEd->text();
    // A gateway the list does not hold stays as it is.
    if (InterfCB->currentIndex() >= 0) {
        dev->HdwInterf = InterfCB->currentText();
        ModulP->HdwInterf = InterfCB->currentText();
    }
    dev->AdrS = AdressEd->text();
    RefreshDevNames(model_);
    MrkObjNam = obj.ObjNam;
    SteGrid->store(obj);
    if (actorrules::IsClimateChannel(obj.DevCode))
        dev->ExtHdwInfo = actorrules::FormatClimateLink(
            {HeatActorCB->currentText(), HeatProfSE->value(), CoolActorCB->currentText(), CoolProfSE->value()});
}

bool TBinAktorF::CheckObjName() {
    return !AktObj || channeltexts::CheckObjName(model_, *ObjNamEdt, *AktObj);
}

void TBinAktorF::ObjNamEdtExit() {
    if (!CheckObjName() || !ModNamEdt->isHidden() || MinChannel != -1 || !ModulP) return;
    if (channeltexts::NameModuleByObject(model_, *ModulP, *ObjNamEdt, MrkModNam)) BezLb->setText(ModulP->Name);
}

void TBinAktorF::ModNamEdtExit() {
    if (ModulP && channeltexts::RenameModule(model_, *ModulP, *ModNamEdt, MrkModNam, true))
        BezLb->setText(ModulP->Name);
}

void TBinAktorF::InterfCBEnter() {
    if (InterfWarningShown) return;
    InterfWarningShown = true;
    model_.prompts().showMessage(MessageKind::Information,
                                 u"Achtung! Das Interface darf nur in Ausnahmefälle manuell geändert werden! Bei "
                                 u"falscher Angabe funktioniert die Kommunikation mit der Hardware nicht mehr."_s);
}

void TBinAktorF::AdressEdEnter() {
    const TDevice* dev = device(AktDevIdx);
    if (dev && dev->BusTyp == 10000) return;
    model_.prompts().showMessage(
        MessageKind::Warning,
        u"Achtung! Die Adresse darf nur in Ausnahmefälle manuell geändert werden! Tun Sie das nur wenn sich die "
        u"Adresse des Hardware-Moduls geändert hat. Bei falscher Adresse funktioniert die Kommunikation mit der "
        u"Hardware nicht mehr."_s);
}

void TBinAktorF::ChangeAddrBtClick() {
    if (!ModulP) return;
    if (!AskNewModuleAddress(model_, *ModulP)) return;
    const QString address = ModulP->AdrS;
    const QString shown = AdressEd->text();
    const int colon = shown.indexOf(u':');
    for (int i = 0; i < ModulP->DeviceList.size(); ++i) {
        TDevice* dev = device(i);
        if (!dev) continue;
        const QString suffix = actorrules::ChannelSuffix(dev->AdrS, i);
        dev->AdrS = address + suffix;
        if (colon >= 0 && shown.mid(colon, 4) == suffix) AdressEd->setText(dev->AdrS);
    }
}

void TBinAktorF::ManageProfsBtClick() {
    TManageHeatProfsF profiles(model_.EinstData.HeatProfs, this);
    ExecModal(profiles);
}

void TBinAktorF::OKBtnClick() {
    if (!ModulP || !CheckObjName()) return;
    if (!ModNamEdt->isHidden()) {
        if (!channeltexts::RenameModule(model_, *ModulP, *ModNamEdt, MrkModNam, true)) return;
    } else if (MinChannel == -1) {
        if (!channeltexts::NameModuleByObject(model_, *ModulP, *ObjNamEdt, MrkModNam)) return;
    }
    StoreChannel();
    model_.ProjectChanged = true;
    accept();
}

void TBinAktorF::reject() {
    // the name fields rename the module as they are left
    if (ModulP && ModulP->Name != MrkModNam) {
        ModulP->Name = MrkModNam;
        RefreshModulNames(model_);
    }
    QDialog::reject();
}

void TBinAktorF::ShapeButton(int panelId, int shapeId) {
    if (shapeId >= TEActPanel::LongPressOffset) shapeId -= TEActPanel::LongPressOffset;
    if (panelId == 1) AktChannelSE->setValue(shapeId + 1);
}

bool TBinAktorF::eventFilter(QObject* watched, QEvent* event) {
    if (enteredByUser(event)) {
        if (watched == InterfCB) InterfCBEnter();
        if (watched == AdressEd) AdressEdEnter();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quintor
