#include "config/hmsensor/TBinSensorF.h"

#include "common/qt/TextFields.h"
#include "config/devedit/AddressLearning.h"
#include "config/devedit/ChannelTexts.h"
#include "config/devedit/KeyMacros.h"
#include "config/devedit/LearnCancelF.h"
#include "config/hardware/HdwInterfacesF.h"
#include "config/hardware/HdwPeerPorts.h"
#include "config/hmkeys/KeyEvents.h"
#include "config/hmkeys/ModuleAddress.h"
#include "config/hmkeys/ModuleRegistration.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "config/model/TypeTables.h"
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

namespace {
// The gateway warning comes once a program run, from whichever editor shows it first.
bool interfWarningShown = false;
} // namespace

TBinSensorF::TBinSensorF(DevEditServices& services, QWidget* parent)
    : QDialog(parent), services_(services), model_(services.model) {
    setWindowTitle(u"Taster- und Binärsensoren"_s);
    setObjectName(u"BinSensorF"_s);
    BezLb = new QLabel(this);
    QFont bold = BezLb->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    BezLb->setFont(bold);
    ModTypLb = new QLabel(this);
    ModulPictPnl = new QLabel(this);
    ModulPictPnl->setObjectName(u"ModulPictPnl"_s);
    ModulPictPnl->setFixedSize(120, 90);
    ModulPictPnl->hide();
    ModNamEdt = new QLineEdit(this);
    ModNamEdt->setObjectName(u"ModNamEdt"_s);
    ObjNamEdt = new TExtInpEdt(this);
    ObjNamEdt->setObjectName(u"ObjNamEdt"_s);
    ObjNamEdt->Init(1, 32, 12, 1);
    ObjDescrEdt = new QLineEdit(this);
    ObjDescrEdt->setObjectName(u"ObjDescrEdt"_s);
    LocationEd = new QLineEdit(this);
    LocationEd->setObjectName(u"LocationEd"_s);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setMaximumHeight(60);
    InterfCB = new QComboBox(this);
    InterfCB->setObjectName(u"InterfCB"_s);
    InterfCB->installEventFilter(this);
    for (int i = 0; i < model_.HdwInterfList.count(); ++i)
        InterfCB->addItem(model_.HdwInterfList.text(i));

    SteGrid = new QTableWidget(0, 3, this);
    SteGrid->setObjectName(u"SteGrid"_s);
    SteGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SteGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SteGrid->verticalHeader()->hide();
    SteGrid->setColumnWidth(0, 72);
    SteGrid->setColumnWidth(1, 110);
    SteGrid->setColumnWidth(2, 150);
    SteGrid->setMinimumWidth(350);
    AdrInp = new QLineEdit(SteGrid->viewport());
    AdrInp->setObjectName(u"AdrInp"_s);
    AdrInp->setMaxLength(32);
    AdrInp->hide();
    AdrInp->installEventFilter(this);

    AdressEditCB = new QCheckBox(u"Adressfelder freigeben"_s, this);
    AdressEditCB->setObjectName(u"AdressEditCB"_s);
    WorkMakro = new QPushButton(u"Makro &bearbeiten"_s, this);
    SelectMakroBtn = new QPushButton(u"Makro &auswählen"_s, this);
    DelMakroBtn = new QPushButton(u"Makro lös&chen"_s, this);
    RecAdrBt = new QPushButton(u"Adresse &empfangen"_s, this);
    RecAdrBt->setObjectName(u"RecAdrBt"_s);
    RegisterButtonBt = new QPushButton(u"&Taste registrieren"_s, this);
    RegisterButtonBt->setObjectName(u"RegisterButtonBt"_s);
    RegisterModulBt = new QPushButton(u"M&odul registrieren"_s, this);
    RegisterModulBt->setObjectName(u"RegisterModulBt"_s);
    RegisterModulBt->hide();
    ChangeAddrBt = new QPushButton(u"Adresse ä&ndern"_s, this);
    VisuBt = new QPushButton(u"&Visualisierung"_s, this);
    HelpBtn = new QPushButton(u"Hilfe"_s, this);
    OKBtn = new QPushButton(u"&OK"_s, this);
    OKBtn->setObjectName(u"OKBtn"_s);
    status_ = new QLabel(this);
    channeltexts::ShowNameFieldErrors(*ObjNamEdt, *status_);
    status_->setFrameShape(QFrame::StyledPanel);
    learning_ = std::make_unique<AddressLearning>(services, this, status_);

    auto* head = new QGridLayout;
    head->addWidget(BezLb, 0, 0, 1, 2);
    head->addWidget(ModTypLb, 1, 0, 1, 2);
    head->addWidget(ModulPictPnl, 0, 2, 3, 1);
    modNamLb_ = new QLabel(u"Modul - Bezeichnung"_s, this);
    head->addWidget(modNamLb_, 2, 0);
    head->addWidget(ModNamEdt, 2, 1);
    auto* fields = new QFormLayout;
    fields->addRow(u"Objektname"_s, ObjNamEdt);
    fields->addRow(u"Bezeichnung"_s, ObjDescrEdt);
    fields->addRow(u"Raum"_s, LocationEd);
    fields->addRow(u"Interface"_s, InterfCB);
    fields->addRow(u"Notiz"_s, Memo1);
    auto* buttons = new QVBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{WorkMakro, SelectMakroBtn, DelMakroBtn, AdressEditCB, RecAdrBt,
                                         RegisterButtonBt, RegisterModulBt, ChangeAddrBt, VisuBt})
        buttons->addWidget(w);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(SteGrid, 1);
    body->addLayout(buttons);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(HelpBtn);
    bottom->addWidget(OKBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(body);
    layout->addLayout(bottom);

    connect(SteGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (!selecting_ && row >= 0 && column >= 0) SelectCell(column, row + 1);
    });
    connect(SteGrid, &QTableWidget::cellDoubleClicked, this, &TBinSensorF::WorkMakroClick);
    connect(WorkMakro, &QPushButton::clicked, this, &TBinSensorF::WorkMakroClick);
    connect(VisuBt, &QPushButton::clicked, this, [this] { services_.openVisuPage(AktObj); });
    connect(SelectMakroBtn, &QPushButton::clicked, this, &TBinSensorF::SelectMakroBtnClick);
    connect(DelMakroBtn, &QPushButton::clicked, this, &TBinSensorF::DelMakroBtnClick);
    connect(RecAdrBt, &QPushButton::clicked, this, &TBinSensorF::RecAdrBtClick);
    connect(RegisterButtonBt, &QPushButton::clicked, this, &TBinSensorF::RegisterButtonBtClick);
    connect(RegisterModulBt, &QPushButton::clicked, this, &TBinSensorF::RegisterModulBtClick);
    connect(ChangeAddrBt, &QPushButton::clicked, this, &TBinSensorF::ChangeAddrBtClick);
    connect(OKBtn, &QPushButton::clicked, this, &TBinSensorF::OKBtnClick);
    connect(AdressEditCB, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked) {
            moveCursor(1, currentRow());
            AktSteGridCol = 1;
        } else {
            if (AktSteGridCol == 2) AdrInpExit();
            AdrInp->hide();
        }
    });
    connect(ModNamEdt, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString safe = SafeText(text);
        if (safe != text) ModNamEdt->setText(safe);
    });
    connect(ModNamEdt, &QLineEdit::editingFinished, this, &TBinSensorF::ModNamEdtExit);
    connect(ObjNamEdt, &QLineEdit::editingFinished, this, &TBinSensorF::ObjNamEdtExit);
    connect(ObjDescrEdt, &QLineEdit::editingFinished, this,
            [this] { ObjDescrEdt->setText(SafeText(ObjDescrEdt->text())); });
    resize(900, 560);
}

TBinSensorF::~TBinSensorF() = default;

QString TBinSensorF::statusText() const {
    return status_->text();
}

int TBinSensorF::channelCount() const {
    return ModulP ? int(ModulP->DeviceList.size()) : 0;
}

int TBinSensorF::rowCount() const {
    return SteGrid->rowCount() + 1;
}

int TBinSensorF::columnCount() const {
    return SteGrid->columnCount();
}

QString TBinSensorF::cell(int column, int row) const {
    const QTableWidgetItem* item = row >= 1 ? SteGrid->item(row - 1, column) : nullptr;
    return item ? item->text() : QString();
}

QString TBinSensorF::headerText(int column) const {
    const QTableWidgetItem* item = SteGrid->horizontalHeaderItem(column);
    return item ? item->text() : QString();
}

void TBinSensorF::setCell(int column, int row, const QString& text) {
    if (row < 1 || row > SteGrid->rowCount() || column >= SteGrid->columnCount()) return;
    QTableWidgetItem* item = SteGrid->item(row - 1, column);
    if (!item) {
        item = new QTableWidgetItem;
        SteGrid->setItem(row - 1, column, item);
    }
    item->setText(text);
}

void TBinSensorF::moveCursor(int column, int row) {
    if (row < 1 || row > SteGrid->rowCount()) return;
    selecting_ = true;
    SteGrid->setCurrentCell(row - 1, column);
    selecting_ = false;
}

int TBinSensorF::currentRow() const {
    return AktSteGridrOW >= 1 ? AktSteGridrOW : SteGrid->currentRow() + 1;
}

// Row r shows channel r - 1, or MinChannel + r - 1 with a range.
int TBinSensorF::rowOfChannel(int i) const {
    return i + 1 - (MinChannel == -1 ? 0 : MinChannel);
}

void TBinSensorF::Init(const DeviceEditorRequest& request) {
    takeRequest(request);
    Initialisation = true;
    if (request.mode == 1) {
        ModNamEdt->setReadOnly(true);
        ObjNamEdt->setReadOnly(true);
    }
    ModulID = request.modId;
    if (!ModulP) return;
    TPSModul& module = *ModulP;
    if (!module.ResName.isEmpty()) ModulPictPnl->setPixmap(QPixmap(u":/modules/"_s + module.ResName));
    ModNamEdt->setText(module.Name);
    MrkModNam = module.Name;
    BezLb->setText(module.Name);
    ModTypLb->setText(module.ModTyp);
    module.AktModus = 2;
    const int count = channelCount();
    setup_ = hmkeys::SetupForModule(ModulID, module.CntDev, module.ModTyp);
    if (setup_.rangeZeroToOne) {
        MinChannel = 0;
        MaxChannel = 1;
    }
    if (MinChannel == -1) {
        ActChannelFrom = 0;
        ActChannelTo = count - 1;
        if (module.CntDev > count) module.CntDev = std::uint16_t(count);
    } else {
        ActChannelFrom = MinChannel;
        ActChannelTo = MaxChannel;
    }
    AktModulBtns = setup_.keys;
    AktDevIdx = setup_.first == hmkeys::FirstChannel::Three        ? 3
                : setup_.first == hmkeys::FirstChannel::MinChannel ? std::max(0, MinChannel)
                                                                   : 0;
    if (setup_.hideRegisterButton) RegisterButtonBt->hide();
    if (setup_.hideReceiveButton) RecAdrBt->hide();
    if (setup_.showPicture) ModulPictPnl->show();
    if (setup_.hideAddressEdit) {
        AdressEditCB->hide();
        ChangeAddrBt->hide();
    }
    if (setup_.hideModuleName) ModNamEdt->hide();
    OldChannel = -1;
    NewChannel = 0;
    ShowChannel();
    SetKeyLayout();
    FillAddressColumn();
    Initialisation = false;
    if (MinChannel != -1 || module.CntDev < 2) ModNamEdt->hide();
    modNamLb_->setVisible(!ModNamEdt->isHidden());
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
    SteGrid->setRowCount(std::max(0, layout.rows - 1));
    SteGrid->setHorizontalHeaderItem(1, new QTableWidgetItem(u"Makro"_s));
    if (layout.columns > 2) SteGrid->setHorizontalHeaderItem(2, new QTableWidgetItem(u"Adresse"_s));
    if (layout.setHeader) SteGrid->setHorizontalHeaderItem(0, new QTableWidgetItem(layout.header));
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
    ObjNamEdt->setText(MakeObjDescr(obj.ObjNam));
    MrkObjNam = obj.ObjNam;
    ObjDescrEdt->setText(obj.ObjDescr);
    InterfCB->setCurrentIndex(InterfCB->findText(dev->HdwInterf));
    LocationEd->setText(dev->Location);
    Memo1->setPlainText(obj.Note.texts().join(u'\n'));
    const int rights = services_.accessRightsMask;
    const bool macros = (rights & 0x10) != 0;
    const bool modules = (rights & 0x03) != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{SteGrid, WorkMakro, SelectMakroBtn, DelMakroBtn})
        w->setEnabled(!macros);
    ObjNamEdt->setEnabled(!macros && !modules);
    for (QWidget* w :
         std::initializer_list<QWidget*>{RecAdrBt, RegisterButtonBt, ModNamEdt, Memo1, LocationEd})
        w->setEnabled(!modules);
    ObjDescrEdt->setEnabled((rights & 0x04) == 0);
}

void TBinSensorF::StoreChannel() {
    TDevice* dev = device(AktDevIdx);
    if (!dev || !AktObj) return;
    TPSObj& obj = *AktObj;
    channeltexts::StoreChannelTexts(model_, *dev, obj, ObjNamEdt->text(), ObjDescrEdt->text(), Memo1->toPlainText(),
                                    MrkObjNam);
    if (!obj.TypInfoB.isEmpty()) obj.TypInfo = TypInfoFromTypList(model_, GetSepField(1, obj.TypInfoB));
    dev->HdwInterf = InterfCB->currentText();
    dev->Location = LocationEd->text();
    if (ModulP && hmkeys::MoveModuleToChannelAddress(*ModulP, dev->AdrS)) {
        FillAddressColumn();
        if (!AdrInp->isHidden()) {
            const QString text = AdrInp->text();
            const qsizetype colon = text.indexOf(u':');
            AdrInp->setText(ModulP->AdrS + (colon >= 0 ? text.mid(colon) : QString()));
        }
    }
    RefreshDevNames(model_);
}

bool TBinSensorF::CheckObjName() {
    return !AktObj || channeltexts::CheckObjName(model_, *ObjNamEdt, *AktObj);
}

bool TBinSensorF::SwitchChannel() {
    if (Initialisation) return false;
    status_->clear();
    if (!CheckObjName()) {
        NewChannel = OldChannel;
        return false;
    }
    if (NewChannel != OldChannel) StoreChannel();
    OldChannel = NewChannel;
    AktDevIdx = NewChannel + (MinChannel != -1 ? MinChannel : 0);
    ShowChannel();
    return true;
}

void TBinSensorF::SelectCell(int column, int row) {
    if (row < 1 || row > SteGrid->rowCount()) return;
    if (column == AktSteGridCol && row == AktSteGridrOW && OldChannel != -1) return;
    if (!AdrInp->isHidden()) AdrInpExit();
    AdrInp->hide();
    moveCursor(column, row);
    if (column == 2) {
        if (AdressEditCB->isChecked()) {
            const QRect rect = SteGrid->visualRect(SteGrid->model()->index(row - 1, 2));
            AdrInp->setGeometry(rect.adjusted(0, -2, 0, 2));
            AdrInp->setText(cell(2, row));
            AdrInp->show();
            AdrInp->setFocus();
        } else {
            model_.prompts().showMessage(
                MessageKind::Error,
                u"Die Adresse sollte nur in Ausnahmefällen manuell geändert werden.\n"
                u"Um dieses Feld ändern zu können müssen Sie die Adressfelder freigeben"_s);
        }
    }
    NewChannel = row - 1;
    SwitchChannel();
    AktSteGridCol = column;
    AktSteGridrOW = row;
}

void TBinSensorF::AdrInpEnter() {
    RegisterButtonBt->setEnabled(false);
}

void TBinSensorF::AdrInpExit() {
    if (AdrInp->isHidden()) return;
    takeAddress(AktSteGridrOW, AdrInp->text());
    AdrInp->hide();
    RegisterButtonBt->setEnabled(true);
}

void TBinSensorF::takeAddress(int row, const QString& address) {
    setCell(2, row, address);
    if (TDevice* dev = device(AktDevIdx)) dev->AdrS = address;
}

void TBinSensorF::refreshMacroCell() {
    if (AktObj) setCell(1, currentRow(), MakroUseInfo(*AktObj));
}

void TBinSensorF::WorkMakroClick() {
    const int row = AktSteGridrOW >= 1 ? AktSteGridrOW : AktDevIdx + 1;
    if (!services_.openMacroPage(AktObj)) return;
    ShowChannel();
    if (AktObj) setCell(1, row, MakroUseInfo(*AktObj));
}

void TBinSensorF::SelectMakroBtnClick() {
    if (AktObj && keymacros::ChooseMacro(services_, *AktObj, this)) refreshMacroCell();
}

void TBinSensorF::DelMakroBtnClick() {
    if (AktObj && keymacros::DeleteMacro(services_, *AktObj)) refreshMacroCell();
}

void TBinSensorF::ChangeAddrBtClick() {
    if (ModulP && hmkeys::AskAndChangeModuleAddress(model_, *ModulP)) FillAddressColumn();
}

void TBinSensorF::ObjNamEdtExit() {
    if (!CheckObjName() || !ModNamEdt->isHidden() || MinChannel != -1 || !ModulP) return;
    channeltexts::NameModuleByObject(model_, *ModulP, *ObjNamEdt, MrkModNam);
}

void TBinSensorF::ModNamEdtExit() {
    if (ModulP && channeltexts::RenameModule(model_, *ModulP, *ModNamEdt, MrkModNam, false))
        BezLb->setText(ModulP->Name);
}

void TBinSensorF::InterfCBEnter() {
    if (interfWarningShown) return;
    interfWarningShown = true;
    model_.prompts().showMessage(
        MessageKind::Information,
        u"Achtung! Das Interface darf nur in Ausnahmefälle manuell geändert werden! Bei "
        u"falscher Angabe funktioniert die Kommunikation mit der Hardware nicht mehr."_s);
}

void TBinSensorF::OKBtnClick() {
    if (!CheckObjName()) return;
    if (!AdrInp->isHidden()) AdrInpExit();
    if (!ModNamEdt->isHidden()) ModNamEdtExit();
    StoreChannel();
    model_.ProjectChanged = true;
    accept();
}

void TBinSensorF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

// The PC's BidCoS service is started when the PC itself talks to the devices.
void TBinSensorF::FormShow() {
    const TEinstData& e = model_.EinstData;
    if (!e.DravxInCent && !e.HardwareDisabled && !e.DeactivateBidCos) {
        const QString service = u"BidCos-Service"_s;
        if (ServiceGetState(service) != 4 && !ServiceStart(service))
            model_.prompts().showMessage(MessageKind::Warning, u"Fehler beim Starten des Bidcos-Services"_s);
    }
    if (setup_.registerWholeModule) {
        RegisterButtonBt->hide();
        RegisterModulBt->show();
    }
}

bool TBinSensorF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == AdrInp && event->type() == QEvent::FocusIn) AdrInpEnter();
    if (watched == AdrInp && event->type() == QEvent::FocusOut) AdrInpExit();
    if (watched == InterfCB && event->type() == QEvent::FocusIn) InterfCBEnter();
    return QDialog::eventFilter(watched, event);
}

} // namespace quintor
