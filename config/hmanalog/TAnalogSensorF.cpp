#include "config/hmanalog/TAnalogSensorF.h"

#include "config/devedit/ChannelTexts.h"
#include "config/devedit/EditorHead.h"
#include "config/devedit/GridCells.h"
#include "config/hmanalog/rules/AnalogChannels.h"
#include "config/model/ModuleAddressChange.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "controls/ExtInpEdt.h"
#include "controls/FloatInp.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;
using analogrules::RangeRow;

namespace {
// The gateway warning is shown once in a program run, by whichever editor comes first.
bool interfWarningShown = false;

constexpr int kDeviceIndexRole = Qt::UserRole;
constexpr int kByObjectNameRole = Qt::UserRole + 1;
} // namespace

TAnalogSensorF::TAnalogSensorF(DevEditServices& services, QWidget* parent)
    : QDialog(parent), services_(services), model_(services.model) {
    setWindowTitle(u"Sensoren HomeMatic"_s);
    setObjectName(u"AnalogSensorF"_s);
    buildWindow();
    connectWindow();
    resize(820, 500);
}

TAnalogSensorF::~TAnalogSensorF() = default;

void TAnalogSensorF::buildWindow() {
    const auto named = [](auto* widget, const QString& name) {
        widget->setObjectName(name);
        return widget;
    };
    const ModuleHead head = BuildModuleHead(this);
    BezLb = named(head.BezLb, u"BezLb"_s);
    ModTypLb = named(head.ModTypLb, u"ModTypLb"_s);
    Image1 = head.Image1;
    ModNamEdt = head.ModNamEdt;
    modNamLb_ = head.modNamLb;
    ChannelCB = named(new QComboBox(this), u"ChannelCB"_s);
    const ObjectFields object = BuildObjectFields(this, 10);
    ObjNamEdt = object.ObjNamEdt;
    ObjDescrEdt = object.ObjDescrEdt;
    LocationEd = object.LocationEd;
    Memo1 = object.Memo1;
    InterfCB = named(new QComboBox(this), u"InterfCB"_s);
    for (int i = 0; i < model_.HdwInterfList.count(); ++i)
        InterfCB->addItem(model_.HdwInterfList.text(i));
    InterfCB->installEventFilter(this);
    AdressEd = named(new QLineEdit(this), u"AdressEd"_s);
    AdressEd->setMaxLength(32);
    AdressEd->installEventFilter(this);
    ChangeAddrBt = named(new QPushButton(u"Adresse ä&ndern"_s, this), u"ChangeAddrBt"_s);

    ValNameLb = named(new QLabel(this), u"ValNameLb"_s);
    EinheitLb = named(new QLabel(this), u"EinheitLb"_s);
    SteGrid = named(new QTableWidget(1, 2, this), u"SteGrid"_s);
    SteGrid->setHorizontalHeaderLabels({u"von"_s, u"bis"_s});
    SteGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SteGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SteGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SteGrid->verticalHeader()->hide();
    SteGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    FloatInpFrom = named(new TFloatInp(this), u"FloatInpFrom"_s);
    FloatInpFrom->setDecimalSeparator(u',');
    FloatInpTo = named(new TFloatInp(this), u"FloatInpTo"_s);
    FloatInpTo->setDecimalSeparator(u',');
    NewRangeBtn = named(new QPushButton(u"N&euer Bereich"_s, this), u"NewRangeBtn"_s);
    WorkAnwBtn = named(new QPushButton(u"&Bereich bearbeiten"_s, this), u"WorkAnwBtn"_s);
    DelRangeBtn = named(new QPushButton(u"Bereich &löschen"_s, this), u"DelRangeBtn"_s);
    MakroBtn = named(new QPushButton(u"&Makro "_s, this), u"MakroBtn"_s);
    VisuBt = named(new QPushButton(u"&Visualisierung"_s, this), u"VisuBt"_s);
    const EditorFoot foot = BuildEditorFoot(this);
    HelpBtn = named(foot.HelpBtn, u"HelpBtn"_s);
    OKBtn = foot.OKBtn;
    status_ = foot.status;
    channeltexts::ShowNameFieldErrors(*ObjNamEdt, *status_);

    auto* fields = new QFormLayout;
    kanalLb_ = new QLabel(u"Kanal"_s, this);
    fields->addRow(kanalLb_, ChannelCB);
    fields->addRow(u"Objektname"_s, ObjNamEdt);
    fields->addRow(u"Bezeichnung"_s, ObjDescrEdt);
    fields->addRow(u"Standort"_s, LocationEd);
    InterfLb = new QLabel(u"Interface"_s, this);
    fields->addRow(InterfLb, InterfCB);
    auto* address = new QHBoxLayout;
    address->addWidget(AdressEd);
    address->addWidget(ChangeAddrBt);
    fields->addRow(u"Adresse"_s, address);
    fields->addRow(u"Notiz"_s, Memo1);
    auto* pages = new QHBoxLayout;
    pages->addWidget(MakroBtn);
    pages->addWidget(VisuBt);
    fields->addRow(pages);

    auto* unit = new QHBoxLayout;
    unit->addWidget(ValNameLb);
    unit->addWidget(EinheitLb);
    unit->addStretch();
    auto* bounds = new QHBoxLayout;
    bounds->addWidget(new QLabel(u"von"_s, this));
    bounds->addWidget(FloatInpFrom);
    bounds->addWidget(new QLabel(u"bis"_s, this));
    bounds->addWidget(FloatInpTo);
    auto* rangeButtons = new QHBoxLayout;
    rangeButtons->addWidget(NewRangeBtn);
    rangeButtons->addWidget(WorkAnwBtn);
    rangeButtons->addWidget(DelRangeBtn);
    auto* ranges = new QVBoxLayout;
    ranges->addLayout(unit);
    ranges->addWidget(SteGrid);
    ranges->addLayout(bounds);
    ranges->addLayout(rangeButtons);

    auto* body = new QHBoxLayout;
    body->addLayout(fields, 1);
    body->addLayout(ranges, 1);
    StackEditor(this, head.layout, body, foot);
}

void TAnalogSensorF::connectWindow() {
    connect(ChannelCB, &QComboBox::currentIndexChanged, this, [this] { ChannelChange(); });
    connect(SteGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0) AktSteGridRow = row + 1;
    });
    connect(SteGrid, &QTableWidget::cellDoubleClicked, this, [this] { WorkAnwBtnClick(); });
    connect(SteGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { setCursorRow(1); });
    connect(NewRangeBtn, &QPushButton::clicked, this, &TAnalogSensorF::NewRangeBtnClick);
    connect(WorkAnwBtn, &QPushButton::clicked, this, &TAnalogSensorF::WorkAnwBtnClick);
    connect(DelRangeBtn, &QPushButton::clicked, this, &TAnalogSensorF::DelRangeBtnClick);
    connect(ChangeAddrBt, &QPushButton::clicked, this, &TAnalogSensorF::ChangeAddrBtClick);
    connect(OKBtn, &QPushButton::clicked, this, &TAnalogSensorF::OKBtnClick);
    connect(MakroBtn, &QPushButton::clicked, this, [this] {
        if (services_.openMacroPage(AktObj, [this] { StoreChannel(); })) ShowChannel();
    });
    connect(VisuBt, &QPushButton::clicked, this, [this] { services_.openVisuPage(AktObj); });
    connect(ModNamEdt, &QLineEdit::editingFinished, this, [this] {
        if (ModulP && channeltexts::RenameModule(model_, *ModulP, *ModNamEdt, MrkModNam, true))
            BezLb->setText(ModulP->Name);
    });
    connect(ObjNamEdt, &QLineEdit::editingFinished, this, &TAnalogSensorF::ObjNamEdtExit);
    connect(ObjDescrEdt, &QLineEdit::editingFinished, this,
            [this] { ObjDescrEdt->setText(SafeText(ObjDescrEdt->text())); });
}

QString TAnalogSensorF::statusText() const {
    return status_->text();
}

QString TAnalogSensorF::rangeCell(int row, int column) const {
    return GridCellText(*SteGrid, row, column);
}

void TAnalogSensorF::setRangeCell(int row, int column, const QString& text) {
    SetGridCellText(*SteGrid, row, column, text);
}

QList<RangeRow> TAnalogSensorF::ranges() const {
    QList<RangeRow> rows;
    for (int r = 1; r <= SteGrid->rowCount(); ++r)
        rows.append({rangeCell(r, 0), rangeCell(r, 1)});
    return rows;
}

void TAnalogSensorF::showRanges(QList<RangeRow> rows) {
    analogrules::SortRanges(rows);
    SteGrid->clearContents();
    SteGrid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        setRangeCell(r + 1, 0, rows[r].from);
        setRangeCell(r + 1, 1, rows[r].to);
    }
}

void TAnalogSensorF::SortRanges() {
    showRanges(ranges());
}

void TAnalogSensorF::setCursorRow(int row) {
    if (row >= 1 && row <= SteGrid->rowCount()) SteGrid->setCurrentCell(row - 1, 0);
    AktSteGridRow = row;
}

int TAnalogSensorF::Init(const DeviceEditorRequest& request) {
    takeRequest(request);
    if (request.mode == 1) {
        ModNamEdt->setReadOnly(true);
        ObjNamEdt->setReadOnly(true);
    }
    ModulID = request.modId;
    if (!ModulP) return 0;
    const TPSModul& module = *ModulP;
    if (!module.ResName.trimmed().isEmpty()) Image1->setPixmap(QPixmap(u":/modules/"_s + module.ResName));
    ModNamEdt->setText(module.Name);
    MrkModNam = module.Name;
    BezLb->setText(module.Name);
    ModTypLb->setText(module.ModTyp);
    AktDevIdx = MinChannel >= 0 ? MinChannel : 0;
    {
        const QSignalBlocker block(ChannelCB);
        ChannelCB->clear();
        for (const analogrules::ChannelEntry& entry : analogrules::ChannelEntries(module, MinChannel, MaxChannel)) {
            ChannelCB->addItem(entry.text, entry.deviceIndex);
            ChannelCB->setItemData(ChannelCB->count() - 1, entry.byObjectName, kByObjectNameRole);
        }
        if (ChannelCB->count() > 0) {
            ChannelCB->setCurrentIndex(0);
            AktDevIdx = ChannelCB->itemData(0, kDeviceIndexRole).toInt();
        }
    }
    ChannelCB->setHidden(ChannelCB->count() == 0);
    kanalLb_->setHidden(ChannelCB->isHidden());
    ShowChannel();
    setCursorRow(1);
    ModNamEdt->setHidden(module.DeviceList.size() < 2);
    modNamLb_->setHidden(ModNamEdt->isHidden());
    return 0;
}

void TAnalogSensorF::ShowChannel() {
    TDevice* dev = device(AktDevIdx);
    AktObj = dev ? dev->ObjP.get() : nullptr;
    if (!dev || !AktObj) return;
    const TPSObj& obj = *AktObj;
    ObjNamEdt->setText(MakeObjDescr(obj.ObjNam));
    MrkObjNam = obj.ObjNam;
    ObjDescrEdt->setText(obj.ObjDescr);
    Memo1->setPlainText(obj.Note.texts().join(u'\n'));
    LocationEd->setText(dev->Location);
    InterfCB->setCurrentIndex(InterfCB->findText(dev->HdwInterf));
    AdressEd->setText(dev->AdrS);

    QList<RangeRow> rows = analogrules::RangesOfMacro(obj.AnwList);
    rows.append(RangeRow{}); // the table always ends with an empty row
    showRanges(rows);

    const QString unit = analogrules::UnitOfValueType(dev->ValueType);
    EinheitLb->setText(unit);
    ValNameLb->setText(analogrules::ValueLabel(unit));
    applyRights();
}

void TAnalogSensorF::applyRights() {
    const int rights = services_.accessRightsMask;
    const bool macros = (rights & 0x10) != 0;
    for (QWidget* w : {static_cast<QWidget*>(SteGrid), static_cast<QWidget*>(FloatInpFrom),
                       static_cast<QWidget*>(FloatInpTo), static_cast<QWidget*>(NewRangeBtn),
                       static_cast<QWidget*>(WorkAnwBtn), static_cast<QWidget*>(DelRangeBtn)})
        w->setEnabled(!macros);
    MakroBtn->setEnabled(!macros && (rights & 0x20) == 0);
    const bool modules = (rights & 0x03) != 0;
    ObjNamEdt->setEnabled(!macros && !modules);
    for (QWidget* w : {static_cast<QWidget*>(ModNamEdt), static_cast<QWidget*>(Memo1),
                       static_cast<QWidget*>(LocationEd), static_cast<QWidget*>(ChannelCB)})
        w->setEnabled(!modules);
    ObjDescrEdt->setEnabled((rights & 0x04) == 0);
}

void TAnalogSensorF::StoreChannel() {
    TDevice* dev = device(AktDevIdx);
    if (!dev || !AktObj || !ModulP) return;
    TPSObj& obj = *AktObj;
    channeltexts::StoreChannelTexts(model_, *dev, obj, ObjNamEdt->text(), ObjDescrEdt->text(), Memo1->toPlainText(),
                                    MrkObjNam);
    MrkObjNam = obj.ObjNam;
    dev->Location = LocationEd->text();
    // A gateway missing from the project's list stays as it is.
    if (InterfCB->currentIndex() >= 0) dev->HdwInterf = InterfCB->currentText();
    dev->AdrS = AdressEd->text();
    analogrules::MoveModuleAddress(*ModulP, dev->AdrS);
    if (ModNamEdt->isHidden()) ModulP->Name = obj.ObjNam;
    // An entry listed by the object's name follows a rename.
    for (int i = 0; i < ChannelCB->count(); ++i)
        if (ChannelCB->itemData(i, kDeviceIndexRole).toInt() == AktDevIdx &&
            ChannelCB->itemData(i, kByObjectNameRole).toBool())
            ChannelCB->setItemText(i, obj.ObjNam);
    RefreshDevNames(model_);
    RefreshModulNames(model_);
}

bool TAnalogSensorF::CheckObjName() {
    return !AktObj || channeltexts::CheckObjName(model_, *ObjNamEdt, *AktObj);
}

void TAnalogSensorF::ObjNamEdtExit() {
    if (!CheckObjName() || !ModulP || !ModNamEdt->isHidden() || MinChannel != -1) return;
    // The only channel's object names the module.
    const QString name = MakeObjName(ObjNamEdt->text());
    if (name != MrkModNam && model_.ModulList.contains(name)) {
        model_.prompts().showMessage(MessageKind::Information,
                                     u"Der neue Modulname existiert schon und kann daher nicht verwendet werden."_s);
        ObjNamEdt->setText(MrkModNam);
        ObjNamEdt->setFocus();
        return;
    }
    ModulP->Name = name;
}

bool TAnalogSensorF::ChannelChange() {
    status_->clear();
    const int shownEntry = [this] {
        for (int i = 0; i < ChannelCB->count(); ++i)
            if (ChannelCB->itemData(i, kDeviceIndexRole).toInt() == AktDevIdx) return i;
        return -1;
    }();
    if (!CheckObjName()) {
        const QSignalBlocker block(ChannelCB);
        ChannelCB->setCurrentIndex(shownEntry);
        return false;
    }
    StoreChannel();
    // The entry carries its channel: a renamed object is found all the same.
    bool ok = false;
    const int index = ChannelCB->currentData(kDeviceIndexRole).toInt(&ok);
    if (ok && device(index)) AktDevIdx = index;
    ShowChannel();
    return true;
}

void TAnalogSensorF::editRange(int row) {
    if (!AktObj) return;
    RangeRow range{rangeCell(row, 0), rangeCell(row, 1)};
    if (const int column = analogrules::BadBoundColumn(range)) {
        model_.prompts().showMessage(MessageKind::Error, analogrules::BadBoundText(column));
        return;
    }
    range.from = range.from.trimmed().left(8);
    range.to = range.to.trimmed().left(8);
    if (!services_.editRange) FillDefaultMacroHooks(services_);
    services_.editRange(*AktObj, range.from, range.to, this);
    setRangeCell(row, 0, range.from);
    setRangeCell(row, 1, range.to);
    SortRanges();
}

void TAnalogSensorF::WorkAnwBtnClick() {
    editRange(AktSteGridRow);
}

void TAnalogSensorF::NewRangeBtnClick() {
    int last = SteGrid->rowCount();
    // A new range never takes the place of a listed one.
    if (last < 1 || !rangeCell(last, 0).isEmpty() || !rangeCell(last, 1).isEmpty())
        SteGrid->setRowCount(++last);
    setRangeCell(last, 0, FloatInpFrom->text());
    setRangeCell(last, 1, FloatInpTo->text());
    setCursorRow(last);
    editRange(last);
    FloatInpFrom->clear();
    FloatInpTo->clear();
    SteGrid->setRowCount(SteGrid->rowCount() + 1);
}

void TAnalogSensorF::DelRangeBtnClick() {
    const int row = AktSteGridRow;
    if (!AktObj || row < 1 || row > SteGrid->rowCount()) return;
    const QString from = rangeCell(row, 0), to = rangeCell(row, 1);
    if (from.isEmpty() && to.isEmpty()) return; // the empty row holds no range
    if (!services_.deleteRange) FillDefaultMacroHooks(services_);
    services_.deleteRange(*AktObj, from.trimmed().left(8), to.trimmed().left(8));
    SteGrid->removeRow(row - 1);
    if (SteGrid->rowCount() == 0) SteGrid->setRowCount(1);
    setCursorRow(std::max(1, row - 1));
}

void TAnalogSensorF::ChangeAddrBtClick() {
    if (!ModulP) return;
    if (!AskNewModuleAddress(model_, *ModulP)) return;
    const QString address = ModulP->AdrS;
    for (int i = 0; i < ModulP->DeviceList.size(); ++i)
        if (TDevice* dev = device(i)) dev->AdrS = analogrules::ChangedChannelAddress(address, dev->AdrS, i);
    ShowChannel();
}

void TAnalogSensorF::OKBtnClick() {
    if (!ModulP) {
        accept();
        return;
    }
    // The module name passes the check that leaving its field makes.
    if (!ModNamEdt->isHidden() && !channeltexts::RenameModule(model_, *ModulP, *ModNamEdt, MrkModNam, true)) return;
    if (!CheckObjName()) return;
    StoreChannel();
    model_.ProjectChanged = true;
    accept();
}

bool TAnalogSensorF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == AdressEd)
        model_.prompts().showMessage(
            MessageKind::Information,
            u"Achtung! Die Adresse darf nur in Ausnahmefälle manuell geändert werden! Tun Sie das nur wenn sich die "
            u"Adresse des Hardware-Moduls geändert hat. Bei falscher Adresse funktioniert die Kommunikation mit der "
            u"Hardware nicht mehr."_s);
    if (event->type() == QEvent::FocusIn && watched == InterfCB && !interfWarningShown) {
        interfWarningShown = true;
        model_.prompts().showMessage(MessageKind::Information,
                                     u"Achtung! Das Interface darf nur in Ausnahmefälle manuell geändert werden! Bei "
                                     u"falscher Angabe funktioniert die Kommunikation mit der Hardware nicht mehr."_s);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quintor
