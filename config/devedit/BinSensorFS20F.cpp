/*
 * Edits the channels of one key, switch or sensor module in a table, where row r stands for
 * channel ActChannelFrom + r - 1. Init copies the addresses from the devices into the cells, and
 * storedAddress turns the cells back into device form for StoreChannel and OKBtnClick. Gateway
 * choices wait in chosenGateways_ until OK, while a changed key layout alters the objects at once
 * and done takes it back from heldKeys_ when the dialog is not accepted. Receiving runs through
 * callbacks: RecAdrBtClick connects, learnKeys fills row after row, and learningEnded clears what
 * the learning remembered.
 */
#include "config/devedit/BinSensorFS20F.h"

#include "common/qt/Named.h"
#include "common/qt/TextFields.h"
#include "config/devedit/AddressLearning.h"
#include "config/devedit/ChannelTexts.h"
#include "config/devedit/EditorHead.h"
#include "config/devedit/GridCells.h"
#include "config/devedit/KeyMacros.h"
#include "config/model/ModelTexts.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "config/model/TypeTables.h"
#include "controls/Beep.h"
#include "controls/ELVSpezInp.h"
#include "controls/ExtInpEdt.h"

#include <QCheckBox>
#include <memory>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

TBinSensorFS20F::TBinSensorFS20F(DevEditServices& services, QWidget* parent)
    : TKeyTableEditor(services, u"BinSensorFS20F"_s, u"Tast/Schaltsensoren"_s, parent) {
    buildHead();
    Image1->hide();
    takeObjectFields(BuildObjectFields(this, 12));

    buildKeyTable({72, 97, 130}, 320);
    // The field is a child of the grid's viewport, so it lies inside the table over the cells.
    // digits() relies on this exact type being handed to takeAddressField.
    auto* digits = new TELVSpezInp(SteGrid->viewport());
    digits->Init(1, TELVSpezInp::FS20Address);
    takeAddressField(digits);

    RCModeRG = Named(new QGroupBox(u"Tastenbelegung"_s, this), u"RCModeRG"_s);
    auto* rcLayout = new QVBoxLayout(RCModeRG);
    for (const QString& caption : {u"Auto (nach Empfang)"_s, u"Tastenpaar (aus/an)"_s, u"Einzeltasten"_s}) {
        auto* item = new QRadioButton(caption, RCModeRG);
        rcLayout->addWidget(item);
        // The index is taken before the button is appended, so the captions get 0, 1 and 2 in
        // order. These numbers are what keyLayout returns and what the module keeps in ZInfo.
        const int index = int(RCModeItems.size());
        // The clicked signal comes from the user and not from setChecked, so code that checks a
        // button must call RCModeRGClick itself, as setKeyLayout does.
        connect(item, &QRadioButton::clicked, this, [this, index] { RCModeRGClick(index); });
        RCModeItems << item;
    }
    buildMacroButtons(u"Makro &löschen"_s);
    buildAddressCheck();
    buildReceiveButton();
    DelAllAddrBt = Named(new QPushButton(u"Alle Adressen löschen"_s, this), u"DelAllAddrBt"_s);
    DelAllAddrBt->setAutoDefault(false); // Return never deletes
    pnEnoConfig = Named(new QGroupBox(u"Gateway zum Empfang Adresse"_s, this), u"pnEnoConfig"_s);
    InterfCB = Named(new QComboBox(pnEnoConfig), u"InterfCB"_s);
    (new QVBoxLayout(pnEnoConfig))->addWidget(InterfCB);
    pnEnoConfig->hide();
    VisuBt = new QPushButton(u"&Visualisierung"_s, this);
    buildFoot();
    learning_ = std::make_unique<AddressLearning>(services, this, status_);
    // However a talk with the devices ends ("Abbruch" too), what it did not learn binds nothing.
    connect(learning_.get(), &AddressLearning::finished, this, &TBinSensorFS20F::learningEnded);

    auto* fields = new QFormLayout;
    addObjectRows(*fields, u"Standort"_s, PlaceRow::AfterOwnRows);
    fields->addRow(RCModeRG);
    fields->addRow(pnEnoConfig);
    QHBoxLayout* const body = keyTableBody(
        fields, {WorkMakro, SelectMakroBtn, DelMakroBtn, AdressEditCB, RecAdrBt, DelAllAddrBt, VisuBt});
    stackEditor(body);

    connectKeyTable();
    connect(SteGrid, &QTableWidget::cellDoubleClicked, this, [this] { WorkMakro->click(); });
    // The macro page works on the current object. If it reports false, neither the fields nor the
    // macro cell are refreshed.
    connect(WorkMakro, &QPushButton::clicked, this, [this] {
        if (!services_.openMacroPage(AktObj)) return;
        ShowChannel();
        refreshMacroCell();
    });
    connect(DelAllAddrBt, &QPushButton::clicked, this, &TBinSensorFS20F::DelAllAddrBtClick);
    connect(RecAdrBt, &QPushButton::clicked, this, &TBinSensorFS20F::RecAdrBtClick);
    connect(OKBtn, &QPushButton::clicked, this, &TBinSensorFS20F::OKBtnClick);
    // The gateway chosen for the shown channel, written at OK.
    connect(InterfCB, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        // An empty name means that no gateway is selected, so it must not replace an earlier
        // choice or the existing binding.
        if (AktObj && AktObj->DeviceP && !name.isEmpty()) chosenGateways_[AktDevIdx] = name;
    });
    // A one-channel module edited as a whole takes the object's name.
    connectNameFields(true);
    resize(860, 520);
}

TBinSensorFS20F::~TBinSensorFS20F() = default;

// One more than the visible rows, because the row numbers used here start at 1 while the table
// widget counts from 0.
int TBinSensorFS20F::rowCount() const {
    return dataRows() + 1;
}

int TBinSensorFS20F::dataRows() const {
    int rows = 0;
    for (int r = 0; r < SteGrid->rowCount(); ++r)
        if (!SteGrid->isRowHidden(r)) ++rows;
    return rows;
}

// Writes an address into a 1-based row and ignores rows outside the table. A new text also ends
// the channel's cleared state, since storedAddress would otherwise go on returning an empty
// address for it. With ActChannelFrom 4, row 2 belongs to channel 5.
void TBinSensorFS20F::setAddressCell(int row, const QString& text) {
    if (row < 1 || row > SteGrid->rowCount()) return;
    setCell(2, row, text);
    cleared_.erase(ActChannelFrom + row - 1);
}

// The cast is unchecked and holds because the constructor creates the address field as a
// TELVSpezInp.
TELVSpezInp& TBinSensorFS20F::digits() const {
    return static_cast<TELVSpezInp&>(*AdrInp);
}

// Fills the editor from the module. The order matters: the held values are taken before the layout
// code changes types and Used flags, and the channel range must be known before rows can be
// matched to channels.
void TBinSensorFS20F::Init(const DeviceEditorRequest& request) {
    // While this is set, RCModeRGClick does not count a layout change as the user's.
    Initialisation = true;
    TPSModul* const edited = showEditorRequest(request);
    if (!edited) return;
    TPSModul& module = *edited;
    heldKeys_.clear();
    // Keeps what a layout change overwrites: the object's type data, its Used flag and the
    // device's DevCode. Cells without a device or object are left out, so done need not test for
    // them.
    for (const PDevice& cell : module.DeviceList)
        if (cell && cell->ObjP)
            heldKeys_.push_back({cell->ObjP, TakeEditSnapshot(*cell->ObjP), cell->ObjP->Used, cell->DevCode});
    SteGrid->setHorizontalHeaderLabels({QString(), u"Makro"_s, u"Adresse"_s});
    takeChannelRange(int(module.DeviceList.size()) - 1);
    SteGrid->setRowCount(std::max(0, ActChannelTo - ActChannelFrom + 1));
    ShowChannel();
    for (int i = ActChannelFrom; i <= ActChannelTo; ++i) {
        const TDevice* dev = device(i);
        if (!dev) continue;
        const int row = i - ActChannelFrom + 1;
        if (const TPSObj* obj = dev->ObjP.get()) setCell(1, row, MakroUseInfo(*obj));
        // Devices with SysID 14000 show their address unchanged, the others in the FS20 notation.
        // storedAddress makes the same distinction on the way back.
        setAddressCell(row, dev->SysID == 14000 ? dev->AdrS : HexToFS20Adr(dev->AdrS));
    }
    AktDevIdx = 0;
    AktModulBtns = module.CntDev;
    if (ModulID >= 2400 && ModulID <= 2499) Image1->show();
    if ((ModulID >= 6520 && ModulID <= 6590) || ModulID == 6790) RecAdrBt->hide();
    if (ModulID == 6651) {
        // This module shows one row, but its value type and texts are taken from channel 3.
        AktModulBtns = 1;
        AktDevIdx = 3;
    }
    OldChannel = -1;
    NewChannel = 0;
    const TDevice* shown = device(AktDevIdx);
    // The layout choice applies to PRESS channels. For other types the group stays hidden on item
    // 0, which also keeps learnKeys from choosing a layout and makes OK store 0 in ZInfo.
    if (shown && shown->ValueType == u"PRESS"_s) {
        setKeyLayout(module.ZInfo);
    } else {
        RCModeItems[0]->setChecked(true);
        RCModeRG->hide();
    }
    // Needed although setKeyLayout may have done it already: with item 0 RCModeRGClick returns
    // early, and without a PRESS channel it is not called at all.
    SetKeyLayout();
    Initialisation = false;
    if (MinChannel != -1 || module.DeviceList.size() < 2) ModNamEdt->hide();
    showModuleNameLabel();
}

int TBinSensorFS20F::keyLayout() const {
    for (int i = 0; i < RCModeItems.size(); ++i)
        if (RCModeItems[i]->isChecked()) return i;
    return 0;
}

// Selects a layout from code, treating a number outside 0 to 2 as 0. Items 1 and 2 also rewrite
// the channel objects through RCModeRGClick.
void TBinSensorFS20F::setKeyLayout(int item) {
    if (item < 0 || item > 2) item = 0;
    RCModeItems[item]->setChecked(true);
    RCModeRGClick(item);
}

// Derives the first column's heading and the number of usable channels from the value type of the
// current channel and the chosen layout. It then sets each object's Used flag and hides the rows
// of unused channels, whose cells keep their contents.
void TBinSensorFS20F::SetKeyLayout() {
    const TDevice* shown = device(AktDevIdx);
    const QString valueType = shown ? shown->ValueType : QString();
    QString header;
    int rows = AktModulBtns;
    if (valueType == u"PRESS"_s) {
        if (keyLayout() == 1) {
            header = u"Tastenpaar"_s;
            // A pair takes two buttons, so 8 buttons give 4 rows: channels 0 to 3 stay in use, and
            // channels 4 and up are hidden and marked unused.
            rows = AktModulBtns / 2;
        } else {
            header = u"Taste"_s;
        }
    } else if (valueType == u"SENSOR"_s) {
        header = u"Tastenpaar"_s;
    } else if (valueType == u"ILEVEL"_s) {
        header = u"Stufe"_s;
    } else if (valueType == u"STATE"_s || valueType == u"MOTION"_s) {
        header = u"Kanal "_s;
    } else if (valueType == u"F6"_s) {
        header = u"Taste"_s;
    }
    SteGrid->setHorizontalHeaderItem(0, new QTableWidgetItem(header));
    if (!ModulP) return;
    for (int i = 0; i < ModulP->DeviceList.size(); ++i) {
        TDevice* dev = device(i);
        TPSObj* obj = dev ? dev->ObjP.get() : nullptr;
        // The limit is compared with the channel's index in the module, not with the table row, so
        // it also holds when the table starts at a later channel.
        const bool visible = i < rows;
        if (obj) obj->Used = visible;
        const int row = i - ActChannelFrom + 1;
        if (row >= 1 && row <= SteGrid->rowCount()) {
            SteGrid->setRowHidden(row - 1, !visible);
            if (visible) setCell(0, row, QString::number(i + 1));
        }
    }
}

// Gives every channel object of the module the type that fits the layout: pairs become "Schalter"
// with code 2, single keys "Taster2" with code 1. Item 0 leaves the objects as they are, because
// the layout is then decided by the first key received.
void TBinSensorFS20F::RCModeRGClick(int item) {
    if (item == 0 || !ModulP) return;
    // Marks that there is something for done to take back. A click and a layout recognised while
    // learning both count.
    if (!Initialisation) layoutSet_ = true;
    SetKeyLayout();
    const int k = item == 1 ? 2 : 1;
    const QString type = k == 2 ? u"Schalter"_s : u"Taster2"_s;
    for (const PDevice& cell : ModulP->DeviceList) {
        TPSObj* obj = cell ? cell->ObjP.get() : nullptr;
        if (!obj) continue;
        // The code is held by the object and by its device, so both must change together.
        obj->DevCode = k;
        cell->DevCode = k;
        obj->ObjTyp = type;
        obj->AllVal = k == 2 ? 0 : 3;
        // A type without a definition in the list leaves the object's existing TypInfo and
        // TypInfoB in place.
        if (const TStrObj* def = model_.TypDefList.find(type)) {
            obj->TypInfo = def->s;
            if (const TStrObj* pict = model_.TypPictList.find(type)) obj->TypInfoB = pict->s;
        }
    }
}

// Makes AktDevIdx the shown channel and sets AktObj, which the macro and gateway handlers use.
// With a restricted range the index is first clamped into it: for channels 2 to 3 an index of 0
// becomes 2. A channel without an object leaves AktObj null and the fields untouched.
void TBinSensorFS20F::ShowChannel() {
    if (MinChannel != -1) AktDevIdx = std::clamp(AktDevIdx, MinChannel, std::max(MinChannel, MaxChannel));
    TDevice* dev = device(AktDevIdx);
    AktObj = dev ? dev->ObjP.get() : nullptr;
    if (!AktObj) return;
    const TPSObj& obj = *AktObj;
    showObjectTexts(obj, *dev, obj.ObjNam);
    applyRights({SteGrid, WorkMakro, SelectMakroBtn, DelMakroBtn}, {RecAdrBt});
    IsEnOcean = dev->SysID == 14000;
    IsFS20 = !IsEnOcean;
    if (IsEnOcean) {
        pnEnoConfig->show();
        // Clearing and refilling the box would otherwise fire currentTextChanged and record a
        // gateway that the user never chose.
        const QSignalBlocker block(InterfCB);
        InterfCB->clear();
        InterfCB->addItems(gatewayNames(14000));
        // The one chosen for this channel since the editor opened, else the gateway it
        // is bound to (its own, or its module's); none when neither is listed.
        const auto chosen = chosenGateways_.find(AktDevIdx);
        const QString bound = !dev->HdwInterf.isEmpty() ? dev->HdwInterf
                              : ModulP                  ? ModulP->HdwInterf
                                                        : QString();
        const QString shown = chosen == chosenGateways_.end() ? bound : chosen->second;
        InterfCB->setCurrentIndex(InterfCB->findText(shown));
    }
}

// Returns the address in the form the device keeps: the cell text for SysID 14000, otherwise the
// hex form. A cleared channel gives an empty string whatever its cell shows, so the display form
// of an empty address is not converted back.
QString TBinSensorFS20F::storedAddress(int channel, int row) const {
    if (cleared_.count(channel)) return QString();
    const TDevice* dev = device(channel);
    const QString text = cell(2, row);
    return dev && dev->SysID == 14000 ? text : FS20AdrToHex(text);
}

void TBinSensorFS20F::StoreChannel() {
    TDevice* const dev = storeShownTexts();
    if (!dev) return;
    // The channel's own row: the cursor may stand on another one (a refused switch).
    const int row = AktDevIdx - ActChannelFrom + 1;
    // Before any row has been selected, the device's address stays as it is.
    if (AktSteGridRow > 0 && row >= 1 && row <= SteGrid->rowCount()) dev->AdrS = storedAddress(AktDevIdx, row);
    RefreshDevNames(model_);
}

// Loads the cell's address without its formatting and selects the first digit, so typing starts by
// overwriting it.
void TBinSensorFS20F::openAddressField(int row) {
    digits().SetDigits(UnformatFS20Adr(cell(2, row)));
    AdrInp->show();
    AdrInp->setFocus();
    AdrInp->setSelection(0, 1);
}

// Takes the typed digits into the row the cursor is on. The hidden test makes a repeated call do
// nothing, so one opening of the field is written back once.
void TBinSensorFS20F::AdrInpExit() {
    if (AdrInp->isHidden()) return;
    setAddressCell(AktSteGridRow, FormatFS20Code(digits().Digits()));
    AdrInp->hide();
}

int TBinSensorFS20F::macroRow() const {
    return AktDevIdx - ActChannelFrom + 1;
}

void TBinSensorFS20F::DelAllAddrBtClick() {
    if (!ModulP) return;
    for (int i = 0; i < ModulP->DeviceList.size(); ++i) {
        TDevice* dev = device(i);
        if (!dev) continue;
        dev->AdrS.clear();
        const int row = i - ActChannelFrom + 1;
        setAddressCell(row, dev->SysID == 14000 ? QString() : HexToFS20Adr(QString()));
        // Must follow setAddressCell, which removes the channel from cleared_ again.
        cleared_.insert(i);
    }
}

// Prepares the connection for the kind of device and hands over to learnKeys once it stands. A
// failed connection ends the learning that Begin started, so each path has to reach either
// learnKeys or End.
void TBinSensorFS20F::RecAdrBtClick() {
    TDevice* dev = device(AktDevIdx);
    if (!dev || !learning_->Begin()) return;
    if (dev->SysID == 2000) {
        learning_->StartConfigPrograms([this] {
            learning_->ConnectFHZInterfaces(
                [this](bool connected) {
                    if (connected)
                        learnKeys();
                    else
                        learning_->End();
                },
                u"Es konnte keine Verbindung zu einem Interface hergestellt werden. Wenn Sie eine Zentrale "
                u"verwenden prüfen Sie bitte, ob Sie das aktuelle Projekt schon auf die Zentrale übertragen "
                u"haben."_s);
        });
    } else if (dev->SysID == 14000) {
        // Gateway and channel are noted before connecting, because the box and the current channel
        // may change while keys are received. The FS20 path leaves learnChannel_ at -1, so
        // learningEnded then touches no gateway.
        learnGateway_ = InterfCB->currentText();
        learnChannel_ = AktDevIdx;
        learnedStart_ = false;
        connectEnoGateway(*learning_, *InterfCB, [this](bool ok) {
            if (ok)
                learnKeys();
            else
                learning_->End();
        });
    } else {
        learnKeys();
    }
}

// Waits for key messages and writes their addresses into the table, starting at the selected row.
// The rule returns the verdict that tells the wait whether to go on.
void TBinSensorFS20F::learnKeys() {
    // The target row moves on with each learned key.
    auto target = std::make_shared<int>(AktSteGridRow > 0 ? AktSteGridRow : SteGrid->currentRow() + 1);
    // System and expected address are fixed at the start. They describe the starting row even
    // after the selection has moved on.
    const bool fs20 = IsFS20;
    const QString expected = fs20 ? FS20AdrToHex(cell(2, *target)) : cell(2, *target);
    using Verdict = AddressLearning::Verdict;
    // Moves to the next row and reports false at the end of the table or at the first hidden row,
    // which ends the learning.
    auto nextRow = [this, target]() {
        const int next = *target + 1;
        if (next > SteGrid->rowCount() || SteGrid->isRowHidden(next - 1)) return false;
        SelectCell(AktSteGridCol == 2 ? 1 : AktSteGridCol, next);
        *target = next;
        return true;
    };
    const auto rule = [this, target, fs20, expected, nextRow](const EventRecord& record) -> Verdict {
        const QString kind = record.unquoted(3);
        const QString sender = record.unquoted(2);
        if (fs20) {
            if (kind == u"INST-TIMEOUT"_s) {
                model_.prompts().showMessage(
                    MessageKind::Information,
                    u"Es wurde bisher keine gültige Meldung zu dem aktuellen Modul empfangen. Daher hat das "
                    u"FHZ2000-Interface den Konfigurationsvorgang beendet."_s);
                return Verdict::End;
            }
            if (kind != u"FS20"_s) return Verdict::Next;
            int code = 0;
            // In automatic mode the first key decides: code 18 or 21 selects single keys, any
            // other code pairs. This happens before nextRow, so with 8 buttons and pairs, rows 5
            // and up are already hidden and learning stops after row 4.
            if (!RCModeRG->isHidden() && keyLayout() == 0 && record.number(4, code))
                setKeyLayout(code == 18 || code == 21 ? 2 : 1);
            // The starting row already holds this address, so the key is confirmed and nothing is
            // written.
            if (sender == expected) {
                Beep(BeepKind::Plain);
                return Verdict::End;
            }
            // A row that already has another address is changed only after a question, and "No"
            // keeps waiting. Blank and 000000 count as no address and are filled without asking.
            if (!expected.trimmed().isEmpty() && expected != u"000000"_s) {
                const MessageAnswer answer = model_.prompts().showMessage(
                    MessageKind::Warning,
                    u"Es wurde die Adresse %1 empfangen, soll diese in die aktuelle Zeile eingesetzt werden?"_s.arg(
                        HexToFS20Adr(sender)),
                    MessageButtons::YesNo);
                if (answer != MessageAnswer::Yes) return Verdict::Next;
                setAddressCell(*target, HexToFS20Adr(sender));
                return Verdict::End;
            }
            setAddressCell(*target, HexToFS20Adr(sender));
            Beep(BeepKind::Plain);
            return nextRow() ? Verdict::DropRest : Verdict::End;
        }
        if (kind == u"D5"_s) {
            setAddressCell(*target, sender);
        } else if (kind == u"F6"_s) {
            QString key = record.unquoted(5);
            // A message without a key number, or with 0, names no key and is skipped. Otherwise
            // sender and key together form the address: sender 01A2B3 with key 5 gives 01A2B3:5.
            if (key.isEmpty() || key == u"0"_s) return Verdict::Next;
            setAddressCell(*target, sender + u':' + key);
        } else {
            return Verdict::Next;
        }
        // The channel is bound to the gateway its key came through.
        const int channel = ActChannelFrom + *target - 1;
        if (!learnGateway_.isEmpty()) chosenGateways_[channel] = learnGateway_;
        if (channel == learnChannel_) learnedStart_ = true;
        Beep(BeepKind::Plain);
        return nextRow() ? Verdict::Next : Verdict::End;
    };
    learning_->Wait(u"Warte auf Adresse\nBitte betätigen Sie die entsprechende Taste des Moduls"_s, rule,
                    {RecAdrBt, OKBtn}, [this](bool) {
                        InterfCB->setEnabled(true);
                        learning_->End();
                    });
}

// Runs at the end of every learning, failed connections included. Without its entry in
// chosenGateways_, the channel keeps its previous HdwInterf at OK. Resetting learnChannel_ to -1
// keeps the next learning from erasing an entry on this one's behalf.
void TBinSensorFS20F::learningEnded() {
    // A learning that got no address for its channel binds it to nothing.
    if (learnChannel_ >= 0 && !learnedStart_) chosenGateways_.erase(learnChannel_);
    learnGateway_.clear();
    learnChannel_ = -1;
    learnedStart_ = false;
}

// Writes texts, addresses, layout and gateways into the model before accept closes the dialog
// through done.
void TBinSensorFS20F::OKBtnClick() {
    StoreChannel();
    if (ModulP)
        for (int i = ActChannelFrom; i <= ActChannelTo; ++i) {
            const int row = i - ActChannelFrom + 1;
            TDevice* dev = device(i);
            // Hidden rows are skipped, so channels that the layout leaves unused keep the address
            // they have.
            if (!dev || row > SteGrid->rowCount() || SteGrid->isRowHidden(row - 1)) continue;
            dev->AdrS = storedAddress(i, row);
        }
    // Init reads this value back to restore the same layout.
    if (ModulP) ModulP->ZInfo = keyLayout();
    for (const auto& [channel, gateway] : chosenGateways_)
        if (TDevice* dev = device(channel)) dev->HdwInterf = gateway;
    markChanged(true);
    accept();
}

// Releases the learning on every way out. The objects are put back when the dialog was not
// accepted and the layout was changed after Init; after OK they keep their new types.
void TBinSensorFS20F::done(int result) {
    learning_->Release(InterfCB->currentText());
    if (result != QDialog::Accepted && layoutSet_) {
        for (const HeldKey& held : heldKeys_) {
            RestoreEditSnapshot(*held.obj, held.type);
            held.obj->Used = held.used;
            if (held.obj->DeviceP) held.obj->DeviceP->DevCode = held.devCode;
        }
    }
    TDeviceEditor::done(result);
}

} // namespace quintor
