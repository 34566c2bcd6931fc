/*
 * Edits a switching actuator module channel by channel, with its address, its gateway, its
 * switching table and, for blinds, the running times. Init strips the gateway prefix from the
 * module's addresses, so that showing and storing work on bare ones; OK puts the prefix of the
 * chosen gateway in front again, and closing without OK restores the old prefix. Fields are
 * written back only when they differ from what was shown or the user edited something, so a dialog
 * merely opened does not bind or readdress the module. Sending and receiving an address run
 * asynchronously through the learning object and its cancel window.
 */
#include "config/devedit/BinAktorFS20F.h"

#include "common/DeviceCodes.h"
#include "common/qt/Named.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/devedit/AddressLearning.h"
#include "config/devedit/ChannelTexts.h"
#include "config/devedit/EditorHead.h"
#include "config/devedit/SwitchTable.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "config/peers/LibraryCalls.h"
#include "config/peers/PeerPorts.h"
#include "config/peers/PeerService.h"
#include "controls/Beep.h"
#include "controls/ELVSpezInp.h"
#include "controls/ExtInpEdt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// The number behind "B" of the state's V entry; -1 when it cannot be read.
int runningTime(const QString& typInfo, int state) {
    // For state 2 the key is "2V:B", so an entry "2V:B10" gives 10. A missing entry and one
    // without a number both give -1, which callers replace by a default.
    return ParseIntText(GetKeyField(QString::number(state) + u"V:B"_s, typInfo)).value_or(-1);
}
} // namespace

TBinAktorFS20F::TBinAktorFS20F(DevEditServices& services, QWidget* parent)
    : TActorEditor(services, u"BinAktorFS20F"_s, u"Aktoren"_s, parent) {
    // Owned by this member and at the same time a QObject child of the dialog. The member is
    // destroyed first and then leaves the list of children, so it is not deleted twice.
    learning_ = std::make_unique<AddressLearning>(services, this, nullptr);

    buildHead();
    buildChannelChoice(u"Kanal"_s);
    takeObjectFields(BuildObjectFields(this, 12));
    AdressEd = Named(new TELVSpezInp(this), u"AdressEd"_s);
    InterfCB = Named(new QComboBox(this), u"InterfCB"_s);
    SendAddrBt = Named(new QPushButton(u"Adresse einstellen"_s, this), u"SendAddrBt"_s);
    VisuBt = new QPushButton(u"&Visualisierung"_s, this);
    takeMacroButton(new QPushButton(u"Makro"_s, this));

    RolloPnl = Named(new QWidget(this), u"RolloPnl"_s);
    GesLaufSE = Named(new QSpinBox(RolloPnl), u"GesLaufSE"_s);
    GesLaufSE->setRange(0, 9999);
    RolloZustCB = Named(new QComboBox(RolloPnl), u"RolloZustCB"_s);
    ZustLaufSE = Named(new QSpinBox(RolloPnl), u"ZustLaufSE"_s);
    ZustLaufSE->setRange(0, 9999);
    auto* rollo = new QFormLayout(RolloPnl);
    rollo->addRow(u"Gesamtlaufzeit (s)"_s, GesLaufSE);
    rollo->addRow(u"Zustand"_s, RolloZustCB);
    rollo->addRow(u"Laufzeit von oben (s)"_s, ZustLaufSE);
    // Starts hidden. ShowChannel opens it only for a blind with named states, and StoreChannel
    // takes its hidden state as the sign that there are no running times to store.
    RolloPnl->hide();

    buildSwitchTable();
    buildFoot();

    auto* channel = new QFormLayout;
    channel->addRow(channelChoiceRow());
    addObjectRows(*channel, u"Standort"_s, PlaceRow::AfterOwnRows, [this](QFormLayout& rows) {
        rows.addRow(u"Adresse"_s, AdressEd);
        rows.addRow(u"Gateway"_s, InterfCB);
        rows.addRow(QString(), SendAddrBt);
    });
    channel->addRow(ButtonRow({VisuBt, MakroBtn}));
    channel->addRow(RolloPnl);
    auto* body = new QHBoxLayout;
    body->addLayout(channel, 1);
    body->addWidget(SteGrid, 1);
    stackEditor(body);

    SteGrid->setValues({});
    connectActorFields();
    connectNameFields(true);
    connect(SendAddrBt, &QPushButton::clicked, this, &TBinAktorFS20F::SendAddrBtClick);
    connect(OKBtn, &QPushButton::clicked, this, &TBinAktorFS20F::OKBtnClick);
    // activated fires for a choice of the user only, so gateways chosen by code do not count as an
    // edit.
    connect(InterfCB, &QComboBox::activated, this, [this] { edited_ = true; });
    connect(RolloZustCB, &QComboBox::currentIndexChanged, this, [this] { RolloZustCBChange(); });
    // The list begins with state 2, so the state is the index plus 2: index 0 is state 2, index 1
    // is state 3. Typing a time thereby ties it to the state shown.
    connect(ZustLaufSE, &QSpinBox::valueChanged, this,
            [this] { AktRolloIdx = RolloZustCB->currentIndex() + 2; });
    resize(820, 560);
}

TBinAktorFS20F::~TBinAktorFS20F() = default;

// The three range tests on ModulID decide how an address is written and stored. Which gateways are
// offered and how an address is sent follows IsEnOcean and IsFS20 instead, which come from the
// SysID of the channel's device.
bool TBinAktorFS20F::isFS20Module() const {
    return ModulID >= 2000 && ModulID <= 2699;
}
bool TBinAktorFS20F::isFHTModule() const {
    return ModulID >= 2800 && ModulID <= 2820;
}
bool TBinAktorFS20F::isEnOceanModule() const {
    return ModulID >= 14000 && ModulID <= 14999;
}

// Prepares the module in a fixed order: first the originals are saved, then the prefixes are
// stripped, then the channel is shown. The later steps rely on bare addresses and on the object
// that ShowChannel sets.
void TBinAktorFS20F::Init(const DeviceEditorRequest& request) {
    TPSModul* const edited = takeEditorRequest(request);
    if (isFS20Module()) AdressEd->Init(1, TELVSpezInp::FS20Address);
    if (isFHTModule()) AdressEd->Init(1, TELVSpezInp::FHTCode);
    if (!edited) return;
    TPSModul& module = *edited;
    // The two lists grow together, one entry for each cell that is not empty, so that the same
    // index finds address and gateway of one cell in OKBtnClick.
    originalAddresses_.clear();
    originalInterfaces_.clear();
    for (const PDevice& cell : module.DeviceList) {
        if (!cell) continue;
        originalAddresses_.append({cell, cell->AdrS});
        originalInterfaces_.append(cell->HdwInterf);
        // Keeps the part behind the colon: "X:1B2C01" becomes "1B2C01". This changes the module
        // itself, not a copy, which is why done() has to put the prefix back.
        while (cell->AdrS.contains(u':'))
            cell->AdrS = GetCharField(2, cell->AdrS, u':');
    }
    takeActorChannels(module);
    ShowChannel();
    showChannelChoice(module);
    // Has to follow ShowChannel, since the value list and the duration column depend on AktObj.
    buildValueList();
    SteGrid->setDurationColumn(AktObj && AktObj->ValCode == 2);
    SteGrid->HideGridEditors();
    ChannelChange();
}

// Builds the choices of the switching table from the object's state names and from its ValCode,
// which may add entries behind the names. Without an object the table keeps the values it has.
void TBinAktorFS20F::buildValueList() {
    QStringList values;
    if (!AktObj) return;
    QStringList states;
    // Reads "1Z:", "2Z:" and so on up to the first empty name, so a gap in the numbering ends the
    // list.
    for (int n = 1;; ++n) {
        const QString name = GetKeyField(QString::number(n) + u"Z:"_s, AktObj->TypInfo);
        if (name.isEmpty()) break;
        // With ValCode 5 the third name is left out of the choices, but the loop goes on with the
        // fourth.
        if (n == 3 && AktObj->ValCode == 5) continue;
        states << name;
    }
    values << states;
    const int code = AktObj->ValCode;
    // The states appear twice here. With the states A and B the list reads A, B, " schliessen", "
    // öffnen", A, B.
    if (code == 6) {
        values << u" schliessen"_s << u" öffnen"_s;
        values << states;
    } else if (code == 10000 || code == 10020 || code == 10060 || code == 10065) {
        // Counts in whole tenths to keep the steps exact: 60 gives "6,0", 65 gives "6,5", and 300
        // gives "30,0", 49 entries in all.
        for (int tenths = 60; tenths <= 300; tenths += 5)
            values << QString::number(tenths / 10) + u',' + QString::number(tenths % 10);
    } else if (code >= 40001) {
        // The last step is the part above 40000 and is included: 40003 gives Stufe0 to Stufe3,
        // four entries.
        for (int n = 0; n <= code - 40000; ++n)
            values << u"Stufe"_s + QString::number(n);
    }
    SteGrid->setValues(values);
}

// Fills the fields from the device at AktDevIdx and makes its object the current one. AktObj is
// set before the check, so without a device it becomes null and the methods that test it do
// nothing.
void TBinAktorFS20F::ShowChannel() {
    TDevice* dev = device(AktDevIdx);
    AktObj = dev ? dev->ObjP.get() : nullptr;
    if (!AktObj || !dev) return;
    TPSObj& obj = *AktObj;
    IsEnOcean = dev->SysID == 14000;
    IsFS20 = !IsEnOcean;
    if (obj.DevCode == DevCode::Blind) {
        if (obj.VisuForm.empty()) {
            int width = 0, height = 0;
            SetVisuFormDefaults(model_, obj.OwnP, 0, u"Standard"_s, u'I', false, width, height);
        }
        // The running times need names for both state 2 and state 3; with only one of them the
        // panel stays away.
        const bool hasStates = !GetKeyField(u"2Z:"_s, obj.TypInfo).isEmpty() &&
                               !GetKeyField(u"3Z:"_s, obj.TypInfo).isEmpty();
        RolloPnl->setVisible(hasStates);
        if (hasStates) {
            // AktObj is already the new object here. Without the blockers, refilling the list
            // would call RolloZustCBChange, which would write the time still shown for the
            // previous channel into it.
            const QSignalBlocker blockCombo(RolloZustCB);
            const QSignalBlocker blockSpin(ZustLaufSE);
            RolloZustCB->clear();
            int missing = 0;
            for (int n = 2; n <= 15; ++n) {
                const QString name = GetKeyField(QString::number(n) + u"Z:"_s, obj.TypInfo);
                if (name.isEmpty()) break;
                RolloZustCB->addItem(name);
                // Gives states without a time a default in steps of 5, counting only the missing
                // ones. With the states 2, 3 and 4 of which 3 has an entry, state 2 gets "2V:B5"
                // and state 4 gets "4V:B10".
                if (GetKeyField(QString::number(n) + u"V:"_s, obj.TypInfo).isEmpty())
                    obj.TypInfo += u';' + QString::number(n) + u"V:B"_s + QString::number(5 * ++missing);
            }
            const int total = runningTime(obj.TypInfo, 1);
            GesLaufSE->setValue(total < 0 ? 20 : total);
            RolloZustCB->setCurrentIndex(0);
            // Set by hand, because the blocked signal does not do it.
            AktRolloIdx = 2;
            const int first = runningTime(obj.TypInfo, 2);
            ZustLaufSE->setValue(first < 0 ? 0 : first);
        }
    } else {
        RolloPnl->hide();
    }
    showObjectTexts(obj, *dev, obj.ObjNam);
    if (isFS20Module())
        AdressEd->SetDigits(HexToFS20Code(dev->AdrS));
    else if (isFHTModule())
        AdressEd->SetDigits(HexToFHTAdr(dev->AdrS));
    else
        AdressEd->setText(dev->AdrS);
    // Read back from the field instead of taken from the device, since the field may hold the
    // address in another notation. StoreChannel compares with this text to see whether anything
    // was typed.
    shownAddress_ = AdressEd->text();
    // the number sent as the EnOcean address; "Adresse einstellen" refuses others
    AdressEd->setToolTip(IsEnOcean ? u"Wertebereich: 0 bis 255"_s : QString());
    // Back to sending for each channel; only an EnOcean object that receives its address switches
    // to receiving further down.
    WTMode = false;
    SendAddrBt->setText(u"Adresse einstellen"_s);
    InterfCB->clear();
    if (IsFS20) {
        SendAddrBt->setVisible(!DevCode::sendsNoAddress(obj.DevCode));
        if (model_.FHZInterfList.count() > 0) {
            InterfCB->addItems(model_.FHZInterfList.texts());
            InterfCB->setCurrentIndex(0);
            // findText gives -1 for a gateway that is not in the list. The box is then without a
            // choice, and StoreChannel leaves the stored gateway alone.
            InterfCB->setCurrentIndex(InterfCB->findText(dev->HdwInterf));
        } else if (!Channelchanging) {
            model_.prompts().showMessage(
                MessageKind::Information,
                u"Es wurde noch kein FHZ-Interface angelegt. Der Aktor muss einem FHZ-Interface zugewiesen werden "
                u"damit die Hardware gesteuert werden kann."_s);
        }
    } else {
        InterfCB->addItems(gatewayNames(14000));
        InterfCB->setCurrentIndex(InterfCB->findText(dev->HdwInterf));
        if (model_.HdwInterfList.count() > 0 && InterfCB->count() == 0)
            model_.prompts().showMessage(
                MessageKind::Information,
                u"Es wurde noch kein EnOcean-Gateway angelegt. Der Aktor muss einem EnOcean-Gateway zugewiesen "
                u"werden damit die Hardware gesteuert werden kann."_s);
        if (DevCode::receivesAddress(obj.DevCode)) {
            SendAddrBt->setText(u"Adresse empfangen"_s);
            WTMode = true;
        }
    }
    SteGrid->load(obj);
    applyActorRights(AdressEd);
}

// Writes the fields of the channel shown back to its device and object. It runs before another
// channel is shown and again at OK, so it has to leave untouched fields as they were stored.
void TBinAktorFS20F::StoreChannel() {
    TDevice* dev = device(AktDevIdx);
    if (!dev || !AktObj) return;
    TPSObj& obj = *AktObj;
    storeActorTexts(*dev, obj);
    // The gateway and the address as the user left them; untouched, they stay as stored
    // (a gateway only shown chosen binds the module once the user edits or picks).
    if (AdressEd->text() != shownAddress_) edited_ = true;
    // A channel without a gateway gets one only after an edit. One that already has a gateway
    // takes the current choice, which is the same one when nobody touched it.
    if (InterfCB->currentIndex() >= 0 && (edited_ || !dev->HdwInterf.isEmpty())) {
        dev->HdwInterf = InterfCB->currentText();
        // The module's own entry only with an edit, or when it has one already.
        if (edited_ || !ModulP->HdwInterf.isEmpty()) ModulP->HdwInterf = InterfCB->currentText();
    }
    if (AdressEd->text() == shownAddress_) {
        // nothing typed: the address stays
    } else if (isFS20Module()) {
        dev->AdrS = FS20CodeToHex(AdressEd->Digits());
        // The first four hex digits are common to the module, the last two belong to the channel.
        // If the address typed here becomes "1B2C00", a neighbour with "AAAA01" turns into
        // "1B2C01". This needs the bare addresses from Init: with a prefix in front, position 4
        // would fall into the wrong part.
        const QString house = dev->AdrS.left(4);
        for (int i = 0; i < ModulP->CntDev && i < ModulP->DeviceList.size(); ++i)
            if (TDevice* other = device(i)) other->AdrS = house + other->AdrS.mid(4, 2);
    } else if (isFHTModule()) {
        // An empty result stands for a code that cannot be converted. The stored address then
        // stays, and the message names it.
        const QString hex = FHTAdrToHex(AdressEd->Digits());
        if (hex.isEmpty())
            model_.prompts().showMessage(MessageKind::Error,
                                         u"Der FHT-Code muss aus 4 Ziffern bestehen. Die bisherige Adresse "_s +
                                             HexToFHTAdr(dev->AdrS) + u" bleibt erhalten."_s);
        else
            dev->AdrS = hex;
    } else if (isEnOceanModule()) {
        dev->AdrS = AdressEd->text();
    }
    RefreshDevNames(model_);
    SteGrid->store(obj);
    // Asks isHidden and not isVisible, because a child of a dialog that is not on the screen yet
    // counts as not visible, although its running times are there to be stored.
    if (obj.DevCode == DevCode::Blind && !RolloPnl->isHidden()) {
        SetKeyField(u"1V:B"_s, QString::number(GesLaufSE->value()), obj.TypInfo);
        // Set right before storing, as storeRolloTime writes the time to whichever state this
        // number names.
        AktRolloIdx = RolloZustCB->currentIndex() + 2;
        storeRolloTime();
    } else if (obj.DevCode == DevCode::Thermostat || obj.DevCode == DevCode::Fht) {
        dev->ExtHdwInfo = u";0;;0"_s;
    }
}

void TBinAktorFS20F::storeRolloTime() {
    if (!AktObj) return;
    SetKeyField(QString::number(AktRolloIdx) + u"V:B"_s, QString::number(ZustLaufSE->value()), AktObj->TypInfo);
}

// Stores the old state before it loads the new one. Going from index 0 to 1, the time shown is
// written to "2V:B", then AktRolloIdx becomes 3 and the time of "3V:B" is shown, or 0 if there is
// none. Moving the number first would give the old time to the new state.
void TBinAktorFS20F::RolloZustCBChange() {
    if (!AktObj) return;
    storeRolloTime();
    AktRolloIdx = RolloZustCB->currentIndex() + 2;
    const QSignalBlocker block(ZustLaufSE);
    const int time = runningTime(AktObj->TypInfo, AktRolloIdx);
    ZustLaufSE->setValue(time < 0 ? 0 : time);
}

// Sends the address as it stands in the field, stored or not. The checks only fill in call and
// sent; both kinds of actuator then share one path for sending, for the result and for switching
// the button on again.
void TBinAktorFS20F::SendAddrBtClick() {
    if (WTMode) {
        receiveAddress();
        return;
    }
    if (sending_) return;
    const QPointer<TPeerService> hardware = services_.peers;
    const TEinstData& e = model_.EinstData;
    // The interface programs: in the central, or in PC mode on this PC.
    const QString programs = hardware ? hardware->interfaceProgramsAddress() : e.IPCentr;
    std::function<int()> call;
    QString via; // what the send waits for
    bool sent = false;
    if (IsEnOcean) {
        const QString typed = AdressEd->text().trimmed();
        // Text that is not a number becomes -1 and so gets the same message as a number out of
        // range. 0 and 255 are both accepted.
        const int number = ParseIntText(typed).value_or(-1);
        if (number < 0 || number > 255) {
            model_.prompts().showMessage(MessageKind::Error,
                                         u"Ungültige Adresse, bitte geben Sie eine Zahl zwischen 0 und 255 ein"_s);
        } else {
            sent = true;
            via = e.DravxInCent ? u"die Zentrale (%1)"_s.arg(programs)
                                : u"das EnOcean-Programm dieses PCs (%1)"_s.arg(programs);
            // The typed number goes out in the place where the FHZ branch passes "00", while the
            // first argument is fixed and does not depend on the field.
            if (hardware)
                call = SetValueCall(*hardware, "FFFFFFFF", "ISTATE", toCp1252(typed), 2, toCp1252(programs),
                                    PeerPort(14000));
        }
    } else {
        const QString hex = isFHTModule() ? FHTAdrToHex(AdressEd->Digits()) : FS20CodeToHex(AdressEd->Digits());
        const THdwInterface* entry = model_.FHZInterfList.find(InterfCB->currentText());
        if (!entry || InterfCB->currentText().isEmpty()) {
            model_.prompts().showMessage(
                MessageKind::Error,
                u"Es wurde kein FHZ-Interface ausgewählt. Der Aktor muss einem FHZ-Interface zugewiesen werden."_s);
        } else {
            sent = true;
            via = u"das Interface %1 (%2)"_s.arg(InterfCB->currentText(), programs);
            // The target is the interface's address and the device's code joined by a colon, the
            // same form that OK stores. The port picks the interface program: 12000 for an
            // FHZ2000, 12001 for the other types.
            if (hardware)
                call = SetValueCall(*hardware, toCp1252(entry->HdwAddr + u':' + hex), "ISTATE", "00", 2,
                                    toCp1252(programs), PeerPort(entry->IType == ITypeFHZ2000 ? 12000 : 12001));
        }
    }
    // The button stays off while the value goes out and for the send pause after it;
    // the cancel window says what the send waits for, and its "Abbruch" gives it up.
    SendAddrBt->setEnabled(false);
    // Reached with sent false after refused input, which has had its message already, and with
    // sent true when the hardware service is absent or gave no call. Going through sentAddress
    // matters in both cases, because it switches the button on again.
    if (!call || !hardware) {
        sentAddress(sent, kLibraryCallRefused, via); // nothing went out
        return;
    }
    sending_ = true;
    setCursor(Qt::BusyCursor);
    // Used without Begin() and End(), so sending_ alone keeps a second send from starting while
    // this one is out.
    learning_->Connect<int>(
        u"Adresse wird über %1 gesendet …"_s.arg(via),
        [hardware, call](std::function<void(int)> done) {
            if (!hardware) return done(kLibraryCallFailed);
            hardware->callAside(
                call, [done](std::optional<int> result) { done(result.value_or(kLibraryCallFailed)); });
        },
        [this, via](std::optional<int> result) {
            // Cleared before sentAddress, whose timers leave the button off as long as this is
            // set. No result means "Abbruch": sent is then false and no message follows.
            sending_ = false;
            sentAddress(result.has_value(), result.value_or(kLibraryCallFailed), via);
        });
}

void TBinAktorFS20F::sentAddress(bool sent, int result, const QString& via) {
    unsetCursor();
    if (sent) {
        // The two codes with a message of their own are tested before the general test for
        // negative results; zero and above count as sent and only beep.
        if (result == kLibraryCallFailed)
            // No answer in time: the request may have gone out and still be carried out.
            model_.prompts().showMessage(
                MessageKind::Error,
                u"Auf das Senden der Adresse über %1 kam keine Antwort. Ob sie angekommen ist, ist nicht "
                u"bekannt: Sie kann das Gerät noch erreichen, sobald %1 wieder antwortet."_s.arg(via));
        else if (result == kLibraryCallNotReached)
            // No connection: nothing went out.
            model_.prompts().showMessage(
                MessageKind::Error,
                u"%1 hat die Verbindung nicht angenommen; die Adresse wurde nicht gesendet."_s.arg(
                    via.left(1).toUpper() + via.mid(1)));
        else if (result < 0)
            model_.prompts().showMessage(MessageKind::Error,
                                         u"Die Adresse wurde nicht über %1 gesendet: Fehler beim Verbindungsaufbau"_s.arg(via));
        else
            Beep(BeepKind::Plain);
    }
    // A send started meanwhile keeps the button off until its own pause is over.
    QTimer::singleShot(services_.sendPauseMs, this, [this] {
        if (sending_) return;
        SendAddrBt->setEnabled(true);
        // A second, separate pause after which the gateway box is switched on as well. sending_ is
        // asked again, because the button is already on during this pause and may have started
        // another send.
        QTimer::singleShot(services_.sendSettleMs, this, [this] {
            if (sending_) return;
            InterfCB->setEnabled(true);
            SendAddrBt->setEnabled(true);
        });
    });
}

void TBinAktorFS20F::receiveAddress() {
    TDevice* dev = device(AktDevIdx);
    // Begin() stands last in the condition, so that a missing object or device does not leave a
    // talk open that nobody ends.
    if (!AktObj || !dev || !learning_->Begin()) return;
    const auto wait = [this] {
        const bool enocean = IsEnOcean;
        learning_->Wait(
            u"Warte auf Adresse\nBitte betätigen Sie die entsprechende Taste des Moduls"_s,
            [this, enocean](const EventRecord& record) {
                // Other records get Next, so the wait goes on past them. For a match the new text
                // differs from shownAddress_ as soon as it is another address, and StoreChannel
                // then treats it like typed input.
                if (!enocean || record.unquoted(3) != u"A5"_s) return AddressLearning::Verdict::Next;
                AdressEd->setText(record.unquoted(2));
                Beep(BeepKind::Plain);
                return AddressLearning::Verdict::End;
            },
            {SendAddrBt, OKBtn}, [this](bool) {
                // Runs after a match and after a cancelled wait alike, so the talk is ended in
                // both cases.
                InterfCB->setEnabled(true);
                SendAddrBt->setEnabled(true);
                learning_->End();
            });
    };
    if (dev->SysID != 14000) {
        wait();
        return;
    }
    // A failed connection ends the talk here. After "Abbruch" the learning object ends it itself
    // and this callback does not follow.
    connectEnoGateway(*learning_, *InterfCB, [this, wait](bool ok) {
        if (ok)
            wait();
        else
            learning_->End();
    });
}

void TBinAktorFS20F::OKBtnClick() {
    if (!ModulP) return;
    TPSModul& module = *ModulP;
    if (!ModNamEdt->isHidden())
        module.Name = ModNamEdt->text();
    else if (MinChannel == -1)
        module.Name = ObjNamEdt->text();
    RefreshModulNames(model_);
    // Comes before the gateway is assigned, because it needs bare addresses and may still set
    // edited_, which the next condition reads.
    StoreChannel();
    // A module that had no gateway and was not edited stays without one, even if the box shows a
    // choice.
    if (InterfCB->currentIndex() >= 0 && (edited_ || !module.HdwInterf.isEmpty() || boundBefore())) {
        const QString name = InterfCB->currentText();
        const THdwInterface* entry = model_.FHZInterfList.find(AktObj && AktObj->DeviceP ? AktObj->DeviceP->HdwInterf : name);
        for (const PDevice& cell : module.DeviceList) {
            if (!cell) continue;
            cell->HdwInterf = name;
            if (IsFS20) {
                // Turns "1B2C01" into "X:1B2C01" for an interface with the address X. The cells
                // must be bare at this point, or they would carry two prefixes.
                if (entry && !entry->HdwAddr.isEmpty())
                    cell->AdrS = entry->HdwAddr + u':' + cell->AdrS;
                else
                    model_.prompts().showMessage(MessageKind::Error,
                                                 u"Die Schnittstelle ist nicht oder nicht richtig definiert und konnte "
                                                 u"dem Modul nicht zugeordnet werden."_s);
            } else if (!model_.HdwInterfList.contains(name)) {
                model_.prompts().showMessage(MessageKind::Error,
                                             u"Die Schnittstelle ist nicht oder nicht richtig definiert und konnte dem "
                                             u"Modul nicht zugeordnet werden."_s);
                // A name that is not among the hardware interfaces is not kept, so the cell is
                // left without a gateway.
                cell->HdwInterf.clear();
            }
        }
    }
    // A channel whose gateway and address are as they were keeps its stored address as
    // it was (with or without the gateway's prefix).
    for (qsizetype i = 0; i < originalAddresses_.size(); ++i) {
        const auto& [cell, original] = originalAddresses_[i];
        // A changed gateway keeps the new prefix. With the same gateway only the bare parts are
        // compared: an original "1B2C01" that the loop above made "X:1B2C01" counts as unchanged
        // and gets its old form back.
        if (!cell || cell->HdwInterf != originalInterfaces_.value(i)) continue;
        auto bare = [](QString address) {
            while (address.contains(u':'))
                address = GetCharField(2, address, u':');
            return address;
        };
        if (bare(cell->AdrS) == bare(original)) cell->AdrS = original;
    }
    markChanged();
    // Must be set before accept(), which calls done(): otherwise done() would treat the closing as
    // one without OK.
    okPressed_ = true;
    accept();
}

// Looks at the gateways as they were when the dialog opened. This covers modules whose own entry
// is empty while one of their cells names a gateway.
bool TBinAktorFS20F::boundBefore() const {
    for (const QString& gateway : originalInterfaces_)
        if (!gateway.isEmpty()) return true;
    return false;
}

void TBinAktorFS20F::showEvent(QShowEvent* event) {
    TDeviceEditor::showEvent(event);
    // The only gateway is shown chosen; it is written only with an edit (see StoreChannel).
    if (!shownBefore_ && InterfCB->count() == 1 && InterfCB->currentIndex() < 0) InterfCB->setCurrentIndex(0);
    shownBefore_ = true;
}

// Both accept and reject end here, so the prefixes and the connections are dealt with however the
// dialog is closed.
void TBinAktorFS20F::done(int result) {
    if (!okPressed_) {
        // Without OK the addresses get their interface prefix back.
        for (const auto& [cell, original] : originalAddresses_) {
            if (!cell) continue;
            const int colon = original.indexOf(u':');
            // Puts back the part up to and including the first colon: with the original "X:1B2C01"
            // the cell "1B2C01" becomes "X:1B2C01" again. Originals without a prefix and cells
            // that have one already are left alone.
            if (colon >= 0 && !cell->AdrS.contains(u':')) cell->AdrS = original.left(colon + 1) + cell->AdrS;
        }
    }
    // Names the gateway from the box, which is the one a teach-in mode was started on if the
    // choice has not changed since.
    learning_->Release(InterfCB->currentText());
    TDeviceEditor::done(result);
}

} // namespace quintor
