/*
 * Runs the window that edits a sensor module one channel at a time, working directly on the
 * module's devices and objects. Init fills the channel list and ShowChannel loads the channel at
 * AktDevIdx; StoreChannel writes the fields back to that same channel. Changing the channel and OK
 * both check the object name before they store the fields. Ranges take another path: the range
 * buttons hand them to the hooks in services_, which change the object's macro at once, without
 * waiting for OK. Table rows count from 1 in this code.
 */
#include "config/hmanalog/TAnalogSensorF.h"

#include "common/qt/Named.h"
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
// QComboBox::addItem puts its user data under Qt::UserRole, so this role has to stay Qt::UserRole:
// Init passes the device index that way.
constexpr int kDeviceIndexRole = Qt::UserRole;
constexpr int kByObjectNameRole = Qt::UserRole + 1;
} // namespace

TAnalogSensorF::TAnalogSensorF(DevEditServices& services, QWidget* parent)
    : TRangeEditor(services, u"AnalogSensorF"_s, u"Sensoren HomeMatic"_s, parent) {
    // The widget members have no value before buildWindow, and connectWindow uses them, so the
    // order is fixed.
    buildWindow();
    connectWindow();
    resize(820, 500);
}

TAnalogSensorF::~TAnalogSensorF() = default;

void TAnalogSensorF::buildWindow() {
    buildHead();
    Named(BezLb, u"BezLb"_s);
    Named(ModTypLb, u"ModTypLb"_s);
    ChannelCB = Named(new QComboBox(this), u"ChannelCB"_s);
    takeObjectFields(BuildObjectFields(this, 10));
    InterfCB = BuildGatewayChoice(this, model_.HdwInterfList.texts());
    const AddressFields address = BuildAddressFields(this);
    AdressEd = address.AdressEd;
    ChangeAddrBt = address.ChangeAddrBt;

    ValNameLb = Named(new QLabel(this), u"ValNameLb"_s);
    EinheitLb = Named(new QLabel(this), u"EinheitLb"_s);
    buildRangeTable(this);
    SteGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SteGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    MakroBtn = Named(new QPushButton(u"&Makro "_s, this), u"MakroBtn"_s);
    VisuBt = Named(new QPushButton(u"&Visualisierung"_s, this), u"VisuBt"_s);
    buildFoot();
    Named(HelpBtn, u"HelpBtn"_s);

    auto* fields = new QFormLayout;
    kanalLb_ = new QLabel(u"Kanal"_s, this);
    fields->addRow(kanalLb_, ChannelCB);
    InterfLb = new QLabel(u"Interface"_s, this);
    addObjectRows(*fields, u"Standort"_s, PlaceRow::BeforeOwnRows, [this, &address](QFormLayout& rows) {
        rows.addRow(InterfLb, InterfCB);
        rows.addRow(u"Adresse"_s, address.row);
    });
    fields->addRow(ButtonRow({MakroBtn, VisuBt}));

    auto* unit = new QHBoxLayout;
    unit->addWidget(ValNameLb);
    unit->addWidget(EinheitLb);
    unit->addStretch();
    auto* ranges = new QVBoxLayout;
    ranges->addLayout(unit);
    ranges->addWidget(SteGrid);
    ranges->addLayout(boundsRow(this));
    ranges->addLayout(rangeButtonsRow());

    auto* body = new QHBoxLayout;
    body->addLayout(fields, 1);
    body->addLayout(ranges, 1);
    stackEditor(body);
}

void TAnalogSensorF::connectWindow() {
    connect(ChannelCB, &QComboBox::currentIndexChanged, this, [this] { ChannelChange(); });
    connectRangeTable();
    connect(SteGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { setCursorRow(1); });
    connect(ChangeAddrBt, &QPushButton::clicked, this, &TAnalogSensorF::ChangeAddrBtClick);
    connect(OKBtn, &QPushButton::clicked, this, &TAnalogSensorF::OKBtnClick);
    connect(ModNamEdt, &QLineEdit::editingFinished, this, [this] { renameModule(true); });
    connect(ObjNamEdt, &QLineEdit::editingFinished, this, &TAnalogSensorF::ObjNamEdtExit);
    connectDescription();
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

int TAnalogSensorF::Init(const DeviceEditorRequest& request) {
    const TPSModul* const edited = showEditorRequest(request);
    if (!edited) return 0;
    const TPSModul& module = *edited;
    AktDevIdx = MinChannel >= 0 ? MinChannel : 0;
    {
        // Adding the first entry to an empty list makes it current. Unblocked, that would run
        // ChannelChange, with its checking and storing, before any channel is shown.
        const QSignalBlocker block(ChannelCB);
        ChannelCB->clear();
        for (const analogrules::ChannelEntry& entry : analogrules::ChannelEntries(module, MinChannel, MaxChannel)) {
            ChannelCB->addItem(entry.text, entry.deviceIndex);
            ChannelCB->setItemData(ChannelCB->count() - 1, entry.byObjectName, kByObjectNameRole);
        }
        if (ChannelCB->count() > 0) {
            ChannelCB->setCurrentIndex(0);
            // Channels without an object are not listed, so the first entry may lie past
            // MinChannel: in a range 1..5 whose channel 1 has no object, editing starts at the
            // next channel that has one.
            AktDevIdx = ChannelCB->itemData(0, kDeviceIndexRole).toInt();
        }
    }
    ChannelCB->setHidden(ChannelCB->count() == 0);
    kanalLb_->setHidden(ChannelCB->isHidden());
    ShowChannel();
    setCursorRow(1);
    // With fewer than two channels the object's name also names the module. The hidden state of
    // ModNamEdt serves as that flag in StoreChannel, ObjNamEdtExit and OKBtnClick.
    ModNamEdt->setHidden(module.DeviceList.size() < 2);
    showModuleNameLabel();
    return 0;
}

// Loads the channel at AktDevIdx and points AktObj at its object. AktObj is a bare pointer; the
// device's ObjP holds the object. Without a device or object AktObj is null, the fields keep their
// text, and StoreChannel and editRange do nothing.
void TAnalogSensorF::ShowChannel() {
    TDevice* dev = device(AktDevIdx);
    AktObj = dev ? dev->ObjP.get() : nullptr;
    if (!dev || !AktObj) return;
    const TPSObj& obj = *AktObj;
    showObjectTexts(obj, *dev, MakeObjDescr(obj.ObjNam));
    InterfCB->setCurrentIndex(InterfCB->findText(dev->HdwInterf));
    AdressEd->setText(dev->AdrS);

    QList<RangeRow> rows = analogrules::RangesOfMacro(obj.AnwList);
    rows.append(RangeRow{}); // the table always ends with an empty row
    showRanges(rows);

    const QString unit = analogrules::ChannelUnit(*dev);
    EinheitLb->setText(unit);
    ValNameLb->setText(analogrules::ValueLabel(unit));
    applyRangeRights(ChannelCB);
}

// Writes the fields to the channel at AktDevIdx, so it has to run before that index changes.
// Callers check the object name first.
void TAnalogSensorF::StoreChannel() {
    TDevice* dev = device(AktDevIdx);
    if (!dev || !AktObj || !ModulP) return;
    TPSObj& obj = *AktObj;
    storeChannelTexts(*dev, obj);
    MrkObjNam = obj.ObjNam;
    // A gateway missing from the project's list stays as it is.
    if (InterfCB->currentIndex() >= 0) dev->HdwInterf = InterfCB->currentText();
    dev->AdrS = AdressEd->text();
    // The shown channel has its typed address by now, so a move rewrites it with the others: with
    // module ABC0001234, storing NEW0000009:1 turns the second channel's ABC0001234:2 into
    // NEW0000009:2.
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

void TAnalogSensorF::ObjNamEdtExit() {
    if (closing_ || !CheckObjName() || !ModulP || !ModNamEdt->isHidden() || MinChannel != -1) return;
    // The only channel's object names the module, once the user renamed it.
    const QString name = MakeObjName(ObjNamEdt->text());
    if (name == MrkObjNam) return;
    if (name != MrkModNam && model_.ModulList.contains(name)) {
        model_.prompts().showMessage(MessageKind::Information,
                                     u"Der neue Modulname existiert schon und kann daher nicht verwendet werden."_s);
        ObjNamEdt->setText(MrkModNam);
        ObjNamEdt->setFocus();
        return;
    }
    ModulP->Name = name;
}

// The list already stands on the new entry when this runs, while AktDevIdx and the fields still
// belong to the old channel. The order is therefore: check, store under the old index, switch,
// show.
bool TAnalogSensorF::ChannelChange() {
    status_->clear();
    // Finds the old channel's entry by its device index, since entry numbers and device indexes
    // differ in a channel range.
    const int shownEntry = [this] {
        for (int i = 0; i < ChannelCB->count(); ++i)
            if (ChannelCB->itemData(i, kDeviceIndexRole).toInt() == AktDevIdx) return i;
        return -1;
    }();
    if (!CheckObjName()) {
        // Going back would otherwise raise the signal again and check the refused name a second
        // time.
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

// Passes one row to the macro editor and lists it again with the bounds that come back. Needs a
// shown object; a row with a bad bound, the empty row included, is refused with the first bad
// column.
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
    // The hook may change both bounds, and the cells take what it leaves: the tests enter 10 and
    // find 10,0 in the table.
    services_.editRange(*AktObj, range.from, range.to, this);
    setRangeCell(row, 0, range.from);
    setRangeCell(row, 1, range.to);
    SortRanges();
}

void TAnalogSensorF::WorkAnwBtnClick() {
    editRange(AktSteGridRow);
}

void TAnalogSensorF::NewRangeBtnClick() {
    // Bounds that are no numbers never reach the table: they stay typed.
    if (const int column = analogrules::BadBoundColumn({FloatInpFrom->text(), FloatInpTo->text()})) {
        model_.prompts().showMessage(MessageKind::Error, analogrules::BadBoundText(column));
        return;
    }
    // Example: with two ranges and the empty row, last is 3; the new range fills row 3 and the
    // final setRowCount gives the new empty row 4.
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
    // Bounds are trimmed and cut to 8 characters as in editRange, so both hooks get them in the
    // same form.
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
    // AdressEd needs the new address: with the old one left in it, the next StoreChannel would
    // move the module back.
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
    markChanged();
    accept();
}

// Warns when the user enters the address or gateway field. The event is passed on to the base
// class in either case, so a warning does not swallow it.
bool TAnalogSensorF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == AdressEd && EnteredByUser(event)) warnAddressChange(MessageKind::Information);
    if (watched == InterfCB && EnteredByUser(event)) warnGatewayChange();
    return QDialog::eventFilter(watched, event);
}

} // namespace quintor
