/*
 * Loads one sensor module into the dialog and writes it back, one device at a time. Init decides
 * which devices are on offer and where to start, ShowChannel fills the fields from the device at
 * AktDevIdx, and StoreChannel writes them back. Switching channels stores the old device before
 * the index moves. The range table is filled from the object's AnwList, and edits to a range go
 * through hooks in services_ as well as the cells. Address learning runs as a chain of callbacks
 * that ends by filling AddressEd, which StoreChannel later turns into the stored address.
 */
#include "config/devedit/ASensorFHZF.h"

#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/devedit/AddressLearning.h"
#include "config/devedit/ChannelTexts.h"
#include "config/devedit/EditorHead.h"
#include "config/devedit/GridCells.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "controls/Beep.h"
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
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {
// A range bound in the program's number format (',' as decimal separator).
bool boundValue(const QString& text, double& value) {
    // This test enforces the comma, since the parser below would also take a dot. If either step
    // rejects the text, value keeps what it held before.
    if (!TFloatInp::IsFloat(text, u',')) return false;
    const auto v = ParseDecimalText(text, DecimalMark::DotOrComma, true);
    if (v) value = *v;
    return v.has_value();
}
} // namespace

// Creates the widgets for all module kinds at once; Init and ShowChannel then show or hide the
// ones that fit the module.
TASensorFHZF::TASensorFHZF(DevEditServices& services, QWidget* parent)
    : TRangeEditor(services, u"ASensorFHZF"_s, u"Sensoren FHZ"_s, parent) {
    ChannelCB = new QComboBox(this);
    ChannelCB->setObjectName(u"ChannelCB"_s);
    buildHead();
    takeObjectFields(BuildObjectFields(this, 10));
    AddressEd = new QLineEdit(this);
    AddressEd->setObjectName(u"AddressEd"_s);
    // Routes the field's key and focus events through eventFilter, which warns about changes and
    // pads short addresses.
    AddressEd->installEventFilter(this);
    AddrCB = new QComboBox(this);
    AddrCB->setObjectName(u"AddrCB"_s);
    for (int i = 1; i <= 8; ++i)
        AddrCB->addItem(QString::number(i));
    AddrCB->hide();
    WaitForAddrBt = new QPushButton(u"&Adresse empfangen"_s, this);
    WaitForAddrBt->setObjectName(u"WaitForAddrBt"_s);
    EinheitLb = new QLabel(this);
    EinheitLb->setObjectName(u"EinheitLb"_s);

    AnalogPn = new QWidget(this);
    AnalogPn->setObjectName(u"AnalogPn"_s);
    buildRangeTable(AnalogPn);
    QHBoxLayout* const bounds = boundsRow(AnalogPn);
    auto* analog = new QVBoxLayout(AnalogPn);
    analog->setContentsMargins(0, 0, 0, 0);
    analog->addWidget(SteGrid);
    analog->addLayout(bounds);
    analog->addLayout(rangeButtonsRow());

    MakroBtn = new QPushButton(u"&Makro "_s, this);
    VisuBt = new QPushButton(u"&Visualisierung"_s, this);
    RainPnl = new QWidget(this);
    MilliLiterCounterSE = new QSpinBox(RainPnl);
    MilliLiterCounterSE->setRange(0, 100000);
    MilliLiterCounterSE->setValue(295);
    (new QFormLayout(RainPnl))->addRow(u"ml je Zähleinheit"_s, MilliLiterCounterSE);
    RainPnl->hide();
    CounterConstPn = new QWidget(this);
    CounterConstPn->setObjectName(u"CounterConstPn"_s);
    CounterConstSE = new QSpinBox(CounterConstPn);
    CounterConstSE->setObjectName(u"CounterConstSE"_s);
    CounterConstSE->setRange(0, 1000000);
    CounterConstSE->setValue(75);
    (new QFormLayout(CounterConstPn))->addRow(u"Zählerkonstante"_s, CounterConstSE);
    CounterConstPn->hide();
    buildFoot();
    learning_ = std::make_unique<AddressLearning>(services, this, status_);

    auto* fields = new QFormLayout;
    kanalLb_ = new QLabel(u"Kanal"_s, this);
    fields->addRow(kanalLb_, ChannelCB);
    addObjectRows(*fields, u"Standort"_s, PlaceRow::AfterOwnRows, [this](QFormLayout& rows) {
        rows.addRow(u"Adresse"_s, ButtonRow({AddressEd, AddrCB, WaitForAddrBt}));
        rows.addRow(u"Einheit"_s, EinheitLb);
    });
    fields->addRow(RainPnl);
    fields->addRow(CounterConstPn);
    fields->addRow(ButtonRow({MakroBtn, VisuBt}));
    auto* body = new QHBoxLayout;
    body->addLayout(fields, 1);
    body->addWidget(AnalogPn, 1);
    stackEditor(body);

    // The slot ignores the combo index, because devices without a name may be left out of the
    // list; ChannelChange looks the device up by its text instead.
    connect(ChannelCB, &QComboBox::currentIndexChanged, this, [this] { ChannelChange(); });
    connectRangeTable();
    connect(WaitForAddrBt, &QPushButton::clicked, this, &TASensorFHZF::WaitForAddrBtClick);
    connect(OKBtn, &QPushButton::clicked, this, &TASensorFHZF::OKBtnClick);
    connect(ModNamEdt, &QLineEdit::editingFinished, this, [this] { renameModule(false); });
    connect(ObjNamEdt, &QLineEdit::editingFinished, this, [this] { CheckObjName(); });
    connectDescription();
    resize(820, 480);
}

// Defined here because the header only forward-declares AddressLearning, and unique_ptr needs the
// complete type to delete it.
TASensorFHZF::~TASensorFHZF() = default;

// Returns the position in DeviceList of the first device with this ValueName, or -1 if there is no
// module or no match.
int TASensorFHZF::ChannelIndexByValueName(const QString& name) const {
    if (!ModulP) return -1;
    for (int i = 0; i < ModulP->DeviceList.size(); ++i)
        if (const TDevice* dev = device(i); dev && dev->ValueName == name) return i;
    return -1;
}


QList<QPair<QString, QString>> TASensorFHZF::ranges() const {
    QList<QPair<QString, QString>> rows;
    for (int r = 1; r <= SteGrid->rowCount(); ++r)
        rows.append({rangeCell(r, 0), rangeCell(r, 1)});
    return rows;
}

// Sets up the address widgets even when the request yields no module, then fills the channel list,
// picks the starting device and shows it.
void TASensorFHZF::Init(const DeviceEditorRequest& request) {
    TPSModul* const edited = takeEditorRequest(request);
    // Without a rule for its telegrams the wait would never end: the address is typed.
    WaitForAddrBt->setVisible(learnsAddress());
    if (isWsSensor()) {
        WaitForAddrBt->hide();
        AddressEd->hide();
        AddrCB->show();
        if (request.modId == 2910) {
            AddrCB->clear();
            AddrCB->addItems({u"0"_s, u"1"_s});
            // Preselects "1" here and "5" (index 4 of "1" to "8") for the other WS modules;
            // ShowChannel replaces this when the stored address names a listed item.
            AddrCB->setCurrentIndex(1);
        } else {
            AddrCB->setCurrentIndex(4);
        }
    }
    if (!edited) return;
    TPSModul& module = *edited;
    showModuleNames(module);
    const int catalogue = model_.ModuleRecIndex(int(request.modId));
    ModTypLb->setText(catalogue >= 0 ? model_.ModuleTable[size_t(catalogue)].ModulTyp : QString());
    AktDevIdx = 0;
    // Held until Init returns: filling the combo would otherwise trigger ChannelChange, which
    // stores the still unfilled fields into the device.
    const QSignalBlocker block(ChannelCB);
    ChannelCB->clear();
    if (MinChannel < 0 && module.DeviceList.size() > 1) {
        // Nameless devices take their object's ObjTyp as name, because the channel list shows
        // names and ChannelIndexByValueName searches by them.
        for (const PDevice& cell : module.DeviceList)
            if (cell && cell->ValueName.isEmpty() && cell->ObjP) cell->ValueName = cell->ObjP->ObjTyp;
        int first = -1;
        for (int i = 0; i < module.DeviceList.size(); ++i) {
            const TDevice* dev = device(i);
            if (!dev) continue;
            ChannelCB->addItem(dev->ValueName);
            if (first < 0 && !dev->ValueName.isEmpty()) first = i;
        }
        if (first < 0) {
            model_.prompts().showMessage(MessageKind::Error, u"No Valuename found"_s);
            // The dialog is not on screen yet, so the rejection is only noted here and carried out
            // by showEvent.
            closeAtShow_ = true;
            return;
        }
        AktDevIdx = first;
    } else if (MinChannel >= 0) {
        // With a given channel range only the devices from MinChannel to MaxChannel are offered,
        // both ends included, and nameless ones are skipped.
        for (int i = MinChannel; i <= MaxChannel; ++i)
            if (const TDevice* dev = device(i); dev && !dev->ValueName.isEmpty()) ChannelCB->addItem(dev->ValueName);
        AktDevIdx = MinChannel;
    }
    if (ChannelCB->count() == 0)
        ChannelCB->hide();
    else
        ChannelCB->setCurrentIndex(0);
    ShowChannel();
    setCursorRow(1);
    if (module.DeviceList.size() < 2) ModNamEdt->hide();
    showModuleNameLabel();
    // isHidden reports an explicit hide, so it already gives the right answer here, while
    // isVisible would be false until the dialog is shown.
    kanalLb_->setVisible(!ChannelCB->isHidden());
}

// Fills the fields from the device at AktDevIdx and makes its object the current one. Without a
// device or object the fields stay as they are.
void TASensorFHZF::ShowChannel() {
    TDevice* dev = device(AktDevIdx);
    AktObj = dev ? dev->ObjP.get() : nullptr;
    if (!AktObj || !dev) return;
    TPSObj& obj = *AktObj;
    showObjectTexts(obj, *dev, obj.ObjNam);

    // StoreChannel gives every device of the module the same address, so the first device speaks
    // for all of them.
    const TDevice* first = device(0);
    const QString adr = first ? first->AdrS : QString();
    if (ModulID >= 2700 && ModulID <= 2719) {
        // These modules store the address in hexadecimal but show it in decimal: a stored "1A"
        // appears as "26".
        AddressEd->setText(adr.isEmpty() ? QString() : QString::number(RadixToInt(adr, 16)));
    } else if (isWsSensor()) {
        // The selectable digit follows "WS" and a one-digit prefix, so "WS71" selects "1".
        const int at = AddrCB->findText(adr.mid(3, 1));
        if (at >= 0) AddrCB->setCurrentIndex(at);
    } else {
        AddressEd->setText(adr);
    }

    SteGrid->clearContents();
    // Table rows count from 1 and the last one is kept empty for a new range. Each range found
    // fills the last row and then adds another, so two ranges give a rowCount of 3.
    SteGrid->setRowCount(1);
    for (int i = 0; i < obj.AnwList.count(); ++i) {
        const QString& line = obj.AnwList.text(i);
        // Only lines with character code 25 and "SA" at positions 2 to 4 start a range. The size
        // test comes first because at() needs a valid index.
        if (line.size() < 5 || line.at(2) != QChar(25) || line.at(3) != u'S' || line.at(4) != u'A') continue;
        const int row = SteGrid->rowCount();
        setRangeCell(row, 0, GetKeyField(u"VW:"_s, line));
        setRangeCell(row, 1, GetKeyField(u"BW:"_s, line));
        SteGrid->setRowCount(row + 1);
    }
    SortRanges();

    AnalogPn->setVisible(!(obj.ObjArt == u'U' || (ModulID >= 2750 && ModulID <= 2769)));
    if (ModulID == 2765) {
        CounterConstPn->show();
        // Zero counts as "not set" and becomes 75, the same default the constructor gives the spin
        // box.
        if (obj.AllVal == 0) obj.AllVal = 75;
        CounterConstSE->setValue(int(std::lround(obj.AllVal)));
    }
    const QString type = dev->ValueType;
    if (type == u"RAIN_COUNTER"_s) {
        EinheitLb->setText(u"l/m2"_s);
        RainPnl->show();
        if (!dev->IData.empty()) MilliLiterCounterSE->setValue(dev->IData.front());
    } else if (type == u"TEMPERATURE"_s) {
        EinheitLb->setText(u"°C"_s);
    } else if (type == u"HUMIDITY"_s) {
        EinheitLb->setText(u"%"_s);
    } else if (type == u"WIND_SPEED"_s) {
        EinheitLb->setText(u"km/h"_s);
    } else if (type == u"ENKWH"_s) {
        EinheitLb->setText(u"kWh"_s);
    } else if (type == u"ENGAS"_s || type == u"WATCBM"_s) {
        EinheitLb->setText(u"cbm"_s);
    }

    applyRangeRights(ChannelCB);
}

// Bubble sort, ascending by the first bound: 20, 5, 10 becomes 5, 10, 20 after one pass. Pairs
// with an unreadable bound are not swapped, so the empty last row stays at the end.
void TASensorFHZF::SortRanges() {
    const int rows = SteGrid->rowCount();
    for (int pass = 0; pass <= rows; ++pass)
        for (int r = 1; r < rows; ++r) {
            double upper = 0, lower = 0;
            if (!boundValue(rangeCell(r, 0), upper) || !boundValue(rangeCell(r + 1, 0), lower)) continue;
            if (lower >= upper) continue;
            const QString from = rangeCell(r, 0), to = rangeCell(r, 1);
            setRangeCell(r, 0, rangeCell(r + 1, 0));
            setRangeCell(r, 1, rangeCell(r + 1, 1));
            setRangeCell(r + 1, 0, from.left(8));
            setRangeCell(r + 1, 1, to.left(8));
        }
}

// Both bounds must parse before the hook is called; otherwise a message names the faulty column
// and nothing is changed.
void TASensorFHZF::editRange() {
    if (!AktObj) return;
    const int row = AktSteGridRow;
    double value = 0;
    QString from = rangeCell(row, 0), to = rangeCell(row, 1);
    if (!boundValue(from, value)) {
        model_.prompts().showMessage(MessageKind::Error, u"Ungültiges Zahlenformat in Spalte 1"_s);
        return;
    }
    if (!boundValue(to, value)) {
        model_.prompts().showMessage(MessageKind::Error, u"Ungültiges Zahlenformat in Spalte 2"_s);
        return;
    }
    // Bounds are cut to 8 characters before the hook sees them, and the same shortened text goes
    // back into the cells, so table and hook agree.
    from = from.left(8);
    to = to.left(8);
    if (!services_.editRange) FillDefaultMacroHooks(services_);
    services_.editRange(*AktObj, from, to, this);
    setRangeCell(row, 0, from);
    setRangeCell(row, 1, to);
    SortRanges();
}

void TASensorFHZF::WorkAnwBtnClick() {
    editRange();
}

// Writes the typed bounds into the empty last row, edits that row, and then appends a fresh empty
// one. The cursor must move first, because editRange works on the cursor row.
void TASensorFHZF::NewRangeBtnClick() {
    const int last = SteGrid->rowCount();
    setRangeCell(last, 0, FloatInpFrom->text());
    setRangeCell(last, 1, FloatInpTo->text());
    setCursorRow(last);
    editRange();
    FloatInpFrom->clear();
    FloatInpTo->clear();
    SteGrid->setRowCount(SteGrid->rowCount() + 1);
}

void TASensorFHZF::DelRangeBtnClick() {
    const int row = AktSteGridRow;
    if (SteGrid->rowCount() < 1 || row < 1 || row > SteGrid->rowCount() || !AktObj) return;
    if (!services_.deleteRange) FillDefaultMacroHooks(services_);
    // Has to run before the rows move up, while the cells at row still hold the bounds of the
    // range to delete.
    services_.deleteRange(*AktObj, rangeCell(row, 0), rangeCell(row, 1));
    for (int r = row; r < SteGrid->rowCount(); ++r) {
        setRangeCell(r, 0, rangeCell(r + 1, 0));
        setRangeCell(r, 1, rangeCell(r + 1, 1));
    }
    // At least one row must remain. With a rowCount of 2 or more the last row is dropped, its
    // content having moved up; a single row is only emptied.
    if (SteGrid->rowCount() + 1 >= 3) {
        SteGrid->setRowCount(SteGrid->rowCount() - 1);
    } else {
        setRangeCell(1, 0, QString());
        setRangeCell(1, 1, QString());
    }
    setCursorRow(std::max(1, row - 1));
}

// Writes the fields to the device at AktDevIdx, so it must run before that index changes.
void TASensorFHZF::StoreChannel() {
    TDevice* dev = device(AktDevIdx);
    if (!dev || !AktObj || !ModulP) return;
    TPSObj& obj = *AktObj;
    storeChannelTexts(*dev, obj);
    // Stays empty when the decimal input is not a number or is negative; the devices then keep
    // their old address. A valid "26" is stored as "1A".
    std::optional<QString> address;
    if (ModulID >= 2700 && ModulID <= 2719) {
        const auto value = ParseIntText(AddressEd->text());
        if (value && *value >= 0) address = QString::number(*value, 16).toUpper();
    } else if (isWsSensor()) {
        // Module 2910 with item "1" gives "WS71", and module 2920 with item "3" gives "WS13".
        const QString prefix = ModulID == 2910 ? u"7"_s : (ModulID == 2920 || ModulID == 2930) ? u"1"_s : QString();
        const QString item = AddrCB->currentText().isEmpty() ? u"1"_s : AddrCB->currentText();
        address = u"WS"_s + prefix + item;
    } else {
        address = AddressEd->text();
    }
    if (address)
        for (const PDevice& cell : ModulP->DeviceList)
            if (cell) cell->AdrS = *address;
    // When the module name field is hidden, the module takes the name of its object.
    if (ModNamEdt->isHidden()) ModulP->Name = obj.ObjNam;
    if (dev->ValueType == u"RAIN_COUNTER"_s) {
        dev->IData = {MilliLiterCounterSE->value()};
        dev->IDataCount = 1;
    }
    RefreshDevNames(model_);
    RefreshModulNames(model_);
}

// Returns false without storing or switching if the object name is rejected. Otherwise the old
// device is stored first, while AktDevIdx still points to it.
bool TASensorFHZF::ChannelChange() {
    status_->clear();
    if (!CheckObjName()) return false;
    StoreChannel();
    const int index = ChannelIndexByValueName(ChannelCB->currentText());
    if (index >= 0) AktDevIdx = index;
    ShowChannel();
    return true;
}

// Each step starts from the callback of the one before. If the interfaces cannot be connected, End
// closes what Begin opened.
void TASensorFHZF::WaitForAddrBtClick() {
    if (!learning_->Begin()) return;
    learning_->StartConfigPrograms([this] {
        learning_->ConnectFHZInterfaces([this](bool connected) {
            if (connected)
                learnAddress();
            else
                learning_->End();
        });
    });
}

void TASensorFHZF::learnAddress() {
    const bool battery = ModulID >= 2700 && ModulID <= 2749;
    const QString prompt = u"Warte auf Adresse\n"_s + (battery ? u"Bitte legen Sie nun die Batterien ein"_s
                                                                : u"Bitte überprüfen Sie ob das Gerät in Betrieb ist."_s);
    using Verdict = AddressLearning::Verdict;
    // Judges each incoming record: Next keeps waiting, End finishes. Field 2 is read as the
    // sender, field 3 as the kind and field 4 as a number.
    const auto rule = [this, battery](const EventRecord& record) -> Verdict {
        const QString kind = record.unquoted(3);
        // Tested before field 4 is parsed, so a timeout ends the wait even if it carries no
        // number.
        if (kind == u"INST-TIMEOUT"_s) {
            model_.prompts().showMessage(MessageKind::Information,
                                         u"Es wurde bisher keine gültige Meldung zu dem aktuellen Modul empfangen. "
                                         u"Daher hat das FHZ2000-Interface den Konfigurationsvorgang beendet."_s);
            return Verdict::End;
        }
        int n = 0;
        if (!record.number(4, n)) return Verdict::Next;
        const QString sender = record.unquoted(2);
        if (battery) {
            // The number must equal the module's offset from 2700, so module 2703 accepts only 3.
            // The hexadecimal sender is shown in decimal, the form StoreChannel expects for these
            // modules.
            if (kind != u"INSTHMS"_s || n != int(ModulID) - 2700) return Verdict::Next;
            AddressEd->setText(QString::number(RadixToInt(sender, 16)));
            Beep(BeepKind::Plain);
            return Verdict::End;
        }
        // Stays -1 for a kind that does not belong to this module, which rejects the record below.
        int expected = -1;
        int data = 0;
        if (kind == u"INST-ES-DEV"_s) {
            expected = ModulID == 2750 ? 2 : ModulID == 2760 ? 1 : ModulID == 2761 ? 3 : -1;
            data = n;
        } else if (kind == u"INST-EM-DEV"_s) {
            expected = ModulID == 2755 ? 2 : ModulID == 2765 ? 1 : ModulID == 2766 ? 3 : -1;
            // The offset of 10 keeps the two kinds apart in IData: module 2755 stores 12, while
            // 2750 stores 2.
            data = n + 10;
        }
        if (expected < 0 || n != expected) return Verdict::Next;
        if (TDevice* dev = device(AktDevIdx)) {
            dev->IData = {data};
            dev->IDataCount = 1;
        }
        AddressEd->setText(sender);
        Beep(BeepKind::Plain);
        return Verdict::End;
    };
    learning_->Wait(prompt, rule, {WaitForAddrBt, OKBtn}, [this](bool) { learning_->End(); });
}

// The name field is written first so that StoreChannel can still replace it with the object's name
// when the field is hidden. The fixed or entered AllVal follows for the counter modules.
void TASensorFHZF::OKBtnClick() {
    if (ModulP) ModulP->Name = ModNamEdt->text();
    StoreChannel();
    if (AktObj) {
        if (ModulID == 2755) AktObj->AllVal = 1000;
        if (ModulID == 2765) AktObj->AllVal = CounterConstSE->value();
        if (ModulID == 2761 || ModulID == 2766) AktObj->AllVal = 100;
    }
    markChanged();
    accept();
}

void TASensorFHZF::showEvent(QShowEvent* event) {
    TDeviceEditor::showEvent(event);
    // Queued so that the dialog closes after the show event has been handled, not in the middle of
    // it.
    if (closeAtShow_) QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// Both accept and reject end up here, so address learning is released however the dialog closes.
void TASensorFHZF::done(int result) {
    learning_->Release(QString());
    TDeviceEditor::done(result);
}

bool TASensorFHZF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == AddressEd) {
        if (EnteredByUser(event) && !(ModulID >= 2750 && ModulID <= 2769))
            warnAddressChange(MessageKind::Information);
        // For modules 2750 to 2769 a single character gets a leading zero when the field loses
        // focus: "5" becomes "05".
        if (event->type() == QEvent::FocusOut && ModulID >= 2750 && ModulID <= 2769 && AddressEd->text().size() == 1)
            AddressEd->setText(u'0' + AddressEd->text());
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quintor
