/*
 * Keeps the project's gateway entries and talks to the devices behind them. The window supplies
 * its list position through pick_, and selected() turns that into an entry which editing, deleting
 * and testing work on. beginNew or beginEdit sets mode_, and storeEntry and the Hue key methods
 * follow it to decide between a new entry and the chosen one. Network work goes through
 * calls_.callAside, whose second function receives the result later and reports it as a message.
 * The type tables link the names shown to the numbers stored, and the stored SysID then decides
 * which test a gateway gets.
 */
#include "config/hardware/parts/GatewayPart.h"
#include "config/hardware/parts/HdwCalls.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"
#include "config/devtypes/HueReplies.h"
#include "config/devtypes/LampChecks.h"
#include "config/model/DeviceBinding.h"
#include "config/model/ProjectModel.h"
#include "config/peers/LibraryCalls.h"
#include "config/peers/PeerPorts.h"
#include "config/peers/PeerService.h"
#include "config/peers/TcpExchange.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace quintor {

namespace {

// One row ties a name shown to the two numbers an entry stores. sysId is what testGateway and
// learnEnOcean branch on, so a new kind of gateway needs a case there as well as a row here.
struct GatewayType {
    const char* text;
    int iType;
    int sysId;
    const char* port; // put into the port field on a type change; nullptr: unchanged
};
// The order here is the order GatewayTypeTexts returns. Each row needs a port text, because
// GatewayTypePort hands it on without testing for nullptr.
constexpr GatewayType kOffered[] = {
    {"CCU", 10, 6000, "2110"},
    {"Philips Hue", 500, 5000, "500"},
    {"Osram Lightify", 600, 5100, "600"},
    {"EnOcean", 100, 14000, "14000"},
};
// Types of stored entries that the list does not offer.
constexpr GatewayType kStored[] = {
    {"Zentrale", 20, 6000, nullptr},   {"Zeph-Box", 20, 6000, nullptr},  {"RF-Module", 801, 0, nullptr},
    {"RS485-Module", 802, 0, nullptr}, {"HMIP-Module", 803, 0, nullptr}, {"XMLRPC", 900, 0, nullptr},
};

const QString kNewHint =
    QStringLiteral("Zum Anmelden den Knopf an der Hue Bridge drücken, dann den Knopf \"Anmelden\"");

// Connects (3 s), sends request and reads the reply (see TcpExchange::readReply);
// runs on a worker. Nothing when no connection came about.
std::optional<QByteArray> Exchange(const QString& host, int port, const QByteArray& request, int settleMs,
                                   int timeoutMs) {
    // The connection is made and used entirely within this call, and the arguments are the only
    // input, so the worker never touches the model. The wait for the reply comes on top of the up
    // to 3 s for connecting.
    TcpExchange tcp;
    if (!tcp.connectTo(host, port, 3000)) return std::nullopt;
    tcp.write(request);
    return tcp.readReply(settleMs, timeoutMs);
}

// What the window shows while it waits for the gateway's answer.
QString GatewayWaitText(const QString& name, const QString& address) {
    return QStringLiteral("Warte auf Antwort vom Gateway %1 (%2) …").arg(name, address);
}

// The match is exact, including case. Empty text and names found only in kStored give nullptr; a
// hit points into the static table and stays valid.
const GatewayType* OfferedType(const QString& text) {
    for (const GatewayType& t : kOffered)
        if (text == QLatin1String(t.text)) return &t;
    return nullptr;
}

} // namespace

QStringList GatewayTypeTexts() {
    QStringList texts;
    for (const GatewayType& t : kOffered)
        texts << QLatin1String(t.text);
    return texts;
}

// For example "EnOcean" gives "14000", while "Zentrale", which is only in kStored, gives an empty
// string.
QString GatewayTypePort(const QString& typeText) {
    const GatewayType* t = OfferedType(typeText);
    return t ? QLatin1String(t->port) : QString();
}

// Type 500 gives just "Philips Hue". Type 20 matches no offered row, so its two names come from
// the extra line, and a type such as 801 gives an empty list.
QStringList GatewayTypeNamesOf(int iType) {
    QStringList names;
    for (const GatewayType& t : kOffered)
        if (t.iType == iType) names << QLatin1String(t.text);
    if (iType == 20) names << QStringLiteral("Zeph-Box") << QStringLiteral("Zentrale");
    return names;
}

// The lookup covers offered names alone: "Zentrale" is no CCU here, although it shares SysID 6000
// with it.
bool GatewayTypeIsCcu(const QString& typeText) {
    const GatewayType* t = OfferedType(typeText);
    return t && t->iType == 10;
}

bool GatewayTypeIsHue(const QString& typeText) {
    const GatewayType* t = OfferedType(typeText);
    return t && t->iType == 500;
}

THdwGatewayPart::THdwGatewayPart(ProjectModel& model, THdwCalls& calls, QObject* parent)
    : QObject(parent), model_(model), calls_(calls) {}

// Row and selection must both hold: a current row that is not selected gives nullptr, as does a
// row past the end, such as row 3 of three entries. Without a pick function the default row -1
// leads to the same result, so a non-null return also proves that pick_ can be called.
THdwInterface* THdwGatewayPart::selected() const {
    const TListPick pick = pick_ ? pick_() : TListPick{};
    if (pick.row < 0 || pick.row >= model_.HdwInterfList.count() || !pick.selected) return nullptr;
    return model_.HdwInterfList.object(pick.row);
}

// Clearing the key keeps one registered for an abandoned new entry from ending up in the next one.
void THdwGatewayPart::beginNew() {
    mode_ = Mode::New;
    newEntryKey_.clear();
}

// The mode changes only once an entry is found, so a failed attempt leaves the editing state as it
// was.
const THdwInterface* THdwGatewayPart::beginEdit() {
    const THdwInterface* entry = selected();
    if (!entry) {
        emit message(MessageKind::Error, QStringLiteral("Kein Eintrag ausgewählt"));
        return nullptr;
    }
    mode_ = Mode::Edit;
    return entry;
}

// A stored key longer than six characters counts as an existing registration and brings the text
// about renewing it. A new entry gets the plain hint even if a key was already registered for it.
QString THdwGatewayPart::hueHint() const {
    const THdwInterface* entry = mode_ == Mode::Edit ? selected() : nullptr;
    return entry && entry->HdwAddr.size() > 6
               ? QStringLiteral("Es existiert schon eine eine Anmeldung an der Hue Bridge. Um die "
                                "Anmeldung zu erneuern den Knopf an der Hue Bridge und dann den Knopf "
                                "\"Anmelden\"drücken.")
               : kNewHint;
}

// The name is checked first, then type and port are worked out, and only then does anything in the
// model change. A new entry and an edited one part ways at the port: the new one falls back to a
// default, the edited one is turned down.
THdwGatewayPart::Stored THdwGatewayPart::storeEntry(const TGatewayEntry& typed) {
    const QString name = typed.name.trimmed();
    if (name.isEmpty()) {
        emit message(MessageKind::Error, QStringLiteral("Ungültiger Name"));
        return Stored::Refused;
    }
    // Modules name their gateway: two of one name would make the binding ambiguous.
    const int own = mode_ == Mode::New ? -1 : (pick_ ? pick_().row : -1);
    // The edited entry is passed along so that keeping its own name does not count as a clash. A
    // new entry has no row yet, so it is compared with nothing exempted.
    const THdwInterface* ownEntry =
        own >= 0 && own < model_.HdwInterfList.count() ? model_.HdwInterfList.object(own) : nullptr;
    if (const QString taken = InterfaceNameTaken(model_, name, ownEntry); !taken.isEmpty()) {
        emit message(MessageKind::Error, taken);
        return Stored::Refused;
    }
    // These values stay when no type name matches. The entry is then stored as type 20 with SysID
    // 6000, after a warning, and testGateway handles it as it does a CCU.
    int iType = 20, sysId = 6000;
    bool found = false;
    for (const GatewayType& t : kOffered)
        if (!typed.typeText.isEmpty() && typed.typeText == QLatin1String(t.text)) {
            iType = t.iType;
            sysId = t.sysId;
            found = true;
        }
    // The stored types are tried after the offered ones, so that editing an old entry such as
    // "RF-Module" keeps its numbers 801 and 0 without bringing up the warning.
    for (const GatewayType& t : kStored)
        if (!found && !typed.typeText.isEmpty() && typed.typeText == QLatin1String(t.text)) {
            iType = t.iType;
            sysId = t.sysId;
            found = true;
        }
    if (!found)
        emit message(MessageKind::Warning,
                     QStringLiteral("Sie haben keinen Typ ausgewählt, die Kommunikation mit "
                                    "dem Interface wird eventuell nicht funktionieren."));
    // A port beyond 65535 is refused rather than cut to 16 bits.
    const std::optional<std::uint16_t> port = ParsePortText(typed.port);
    if (mode_ == Mode::New) {
        auto* entry = new THdwInterface;
        entry->IType = iType;
        entry->SysID = sysId;
        entry->Name = name;
        entry->Descr = typed.description;
        entry->IPAdr = typed.address.trimmed();
        // Port text that cannot be parsed, for example "70000", becomes 2110 here instead of
        // stopping the new entry.
        entry->IPPort = port.value_or(2110);
        entry->HdwAddr = newEntryKey_; // the key of a registration made while it was being entered
        // mode_ stays New after storing, so the key is dropped here to keep a further store from
        // giving it to a second entry.
        newEntryKey_.clear();
        model_.HdwInterfList.add(name, entry);
        emit entriesChanged();
        model_.InterfacesChanged();
        return Stored::Stored;
    }
    THdwInterface* entry = selected();
    if (!entry) return Stored::Stored;
    // A refused edit changes nothing, its name included.
    if (!port) {
        emit message(MessageKind::Error, QStringLiteral("Ungültige Portangabe"));
        return Stored::BadPort;
    }
    entry->IType = iType;
    entry->SysID = sysId;
    // pick_ can be called without a test because selected() has just returned an entry through it.
    const int row = pick_().row;
    const QString oldName = model_.HdwInterfList.text(row);
    // The old name must be read from the list before setText replaces it, since the bindings are
    // found by that name. Renaming "A" to "B" moves the bindings first, then changes the entry's
    // Name and the list text, which have to stay equal.
    if (name != oldName) RenameInterfaceBindings(model_, oldName, name);
    entry->Name = name;
    model_.HdwInterfList.setText(row, name);
    entry->Descr = typed.description;
    entry->IPAdr = typed.address.trimmed();
    entry->IPPort = *port;
    emit entriesChanged();
    model_.InterfacesChanged();
    return Stored::Stored;
}

bool THdwGatewayPart::deleteEntry() {
    if (!selected()) {
        emit message(MessageKind::Error, QStringLiteral("Kein Eintrag ausgewählt"));
        return false;
    }
    model_.HdwInterfList.removeAt(pick_().row);
    emit entriesChanged();
    model_.InterfacesChanged();
    return true;
}

// In New mode the key comes from newEntryKey_, since the entry does not exist yet; otherwise it is
// read from the chosen entry, and is empty when none is chosen.
QString THdwGatewayPart::hueKey() const {
    if (mode_ == Mode::New) return newEntryKey_;
    const THdwInterface* entry = selected();
    return entry ? entry->HdwAddr : QString();
}

// Mirrors hueKey: the same mode decides where the key goes. Outside New mode with nothing chosen,
// the key is dropped.
void THdwGatewayPart::setHueKey(const QString& key) {
    if (mode_ == Mode::New)
        newEntryKey_ = key;
    else if (THdwInterface* entry = selected())
        entry->HdwAddr = key;
}

bool THdwGatewayPart::chosenIsEnOcean() const {
    const THdwInterface* entry = selected();
    return entry && entry->SysID == 14000;
}

// The central's answer (or its silence until the deadline) comes back as a message.
void THdwGatewayPart::testCentral(const QString& address) {
    const QString failed = QStringLiteral("Fehler bei Verbindungsaufbau mit Zentrale - Abbruch");
    // Owned by the call as well: a call given up at its deadline may still write.
    auto buffer = std::make_shared<std::vector<char>>(SKERVIL_SERIAL_BUFFER_SIZE, '\0');
    const LibraryCall read = ReadSerialNumberCall(calls_.peers(), buffer, toCp1252(address), PeerPort(3456));
    if (!read) {
        emit message(MessageKind::Error, failed);
        return;
    }
    calls_.callAside(
        THdwCommand::TestCentral, read,
        [this, buffer, failed](std::optional<int> result) {
            // No result means the call gave none by its deadline, and a negative one means it
            // failed. Both bring the same message.
            if (!result || *result < 0) {
                emit message(MessageKind::Error, failed);
                return;
            }
            // The terminator in the last byte keeps the conversion within the buffer even if the
            // reply filled it completely.
            buffer->back() = '\0';
            emit message(MessageKind::Information,
                         QStringLiteral("Verbindung hergestellt mit Zentrale ") + fromCp1252(buffer->data()));
        },
        false, QStringLiteral("Warte auf Antwort der Zentrale %1 …").arg(address));
}

// Picks the gateway first and then the test by its SysID. An empty list ends without a message,
// while several entries with none chosen bring an error.
void THdwGatewayPart::testGateway() {
    if (model_.HdwInterfList.isEmpty()) return;
    if (!selected()) {
        if (model_.HdwInterfList.count() != 1) {
            emit message(MessageKind::Error, QStringLiteral("Kein Eintrag ausgewählt"));
            return;
        }
        emit chooseRow(0);
    }
    // The pick is asked again because chooseRow may just have moved it. If the row is still
    // outside the list, the test ends here.
    const int index = pick_ ? pick_().row : 0;
    if (index < 0 || index >= model_.HdwInterfList.count()) return;
    const THdwInterface& gateway = *model_.HdwInterfList.object(index);
    // Name, address and texts are copied before the call starts, because the answer comes later,
    // when the entry may have been changed or removed.
    const QString name = model_.HdwInterfList.text(index);
    const QString ok = QStringLiteral("Verbindungsprüfung ok ") + name;
    const QString failed = QStringLiteral("Fehler beim Verbindungsaufbau mit dem Gateway ") + name;
    const std::string address = toCp1252(gateway.IPAdr);
    const QString waiting = GatewayWaitText(name, gateway.IPAdr);
    switch (gateway.SysID) {
    case 14000: {
        // The callback server has to run before the command is sent; if it does not start, the
        // test ends here without a message of its own.
        if (!calls_.peers().startServer()) return;
        const LibraryCall command = CommandCall(calls_.peers(), "ALIVE", address, PeerPort(gateway.IPPort));
        if (!command) {
            emit message(MessageKind::Error, failed);
            return;
        }
        calls_.callAside(
            THdwCommand::TestGateway, command,
            [this, ok, failed](std::optional<int> n) {
                // A count of 0 is a failure here, unlike in learnEnOcean, where 0 is the success
                // value.
                const bool alive = n && *n > 0;
                emit message(alive ? MessageKind::Information : MessageKind::Error, alive ? ok : failed);
            },
            false, waiting);
        break;
    }
    // Asks for the device list on port 2001, not on the port stored in the entry. The verdict
    // comes from the text: no result, or a buffer starting with "ERROR", is a failure.
    case 6000: {
        auto buffer = std::make_shared<std::vector<char>>(256000, '\0');
        const LibraryCall list = DeviceListCall(calls_.peers(), buffer, address, PeerPort(2001));
        if (!list) {
            emit message(MessageKind::Error, failed);
            break;
        }
        calls_.callAside(
            THdwCommand::TestGateway, list,
            [this, buffer, ok, failed](std::optional<int> result) {
                buffer->back() = '\0';
                const bool error = !result || std::string_view(buffer->data()).starts_with("ERROR");
                emit message(error ? MessageKind::Error : MessageKind::Information, error ? failed : ok);
            },
            false, waiting);
        break;
    }
    case 5000:
        testHueBridge(index);
        break;
    case 5100:
        testLightifyGateway(index);
        break;
    // Entries with other numbers, such as the stored module types with SysID 0, have no test and
    // bring no message.
    default:
        break;
    }
}

void THdwGatewayPart::testHueBridge(int index) {
    const THdwInterface& gateway = *model_.HdwInterfList.object(index);
    const QString name = model_.HdwInterfList.text(index);
    // Faults in the entry are reported one by one but do not end the test themselves; an empty
    // request does.
    for (const QString& fault : HueEntryFaults(gateway.IPAdr, gateway.HdwAddr))
        emit message(MessageKind::Error, fault);
    const QByteArray request = HueTestRequest(gateway.HdwAddr, gateway.IPAdr);
    if (request.isEmpty()) return;
    calls_.callAside(
        THdwCommand::TestGateway,
        [host = gateway.IPAdr, port = PeerPort(80), request] {
            return Exchange(host, port, request, 1000, 5000);
        },
        [this, name, address = gateway.IPAdr](std::optional<std::optional<QByteArray>> reply) {
            // The outer optional is empty when the call gave no result, the inner one when
            // Exchange got no connection. Both must be checked before the reply is used.
            if (!reply || !*reply) {
                emit message(MessageKind::Error, HueBridgeNotFoundText());
                return;
            }
            const HueAnswer answer = ReadHueTestReply(**reply);
            if (answer.kind == HueAnswer::Kind::NoReply)
                emit message(MessageKind::Error, HueNoReplyText(name, address));
            else if (answer.kind == HueAnswer::Kind::Ok)
                emit message(MessageKind::Information,
                             QStringLiteral("Verbindung zum Gateway ") + name + QStringLiteral(" ist ok."));
            else if (answer.kind == HueAnswer::Kind::Error)
                emit message(MessageKind::Error, answer.text);
        },
        false, GatewayWaitText(name, gateway.IPAdr));
}

// The reply is read (up to 2000 ms) but not examined: a connection is enough.
void THdwGatewayPart::testLightifyGateway(int index) {
    const THdwInterface& gateway = *model_.HdwInterfList.object(index);
    const QString name = model_.HdwInterfList.text(index);
    // Faults are reported and the probe is still sent, so a fault message can be followed by the
    // result of the connection.
    for (const QString& fault : LightifyEntryFaults(gateway.IPAdr))
        emit message(MessageKind::Error, fault);
    calls_.callAside(
        THdwCommand::TestGateway,
        [host = gateway.IPAdr, port = PeerPort(4000)] {
            return Exchange(host, port, LightifyProbe(), 100, 2000);
        },
        [this, name](std::optional<std::optional<QByteArray>> reply) {
            if (!reply || !*reply) {
                emit message(MessageKind::Error, LightifyNotReachedText());
                return;
            }
            emit message(MessageKind::Information,
                         QStringLiteral("Verbindung zum Gateway ") + name + QStringLiteral(" ist ok."));
        },
        false, GatewayWaitText(name, gateway.IPAdr));
}

void THdwGatewayPart::registerHue(const QString& host) {
    // The request is built while the capture is set up, before the worker runs, and host is copied
    // into it. The worker therefore needs nothing from this object.
    calls_.callAside(
        THdwCommand::HueKey,
        [host, port = PeerPort(80), request = HueRegistrationRequest(host)] {
            return Exchange(host, port, request, 1000, 6000);
        },
        [this](std::optional<std::optional<QByteArray>> reply) {
            if (!reply || !*reply) {
                emit message(MessageKind::Error, HueBridgeNotFoundText());
                return;
            }
            hueKeyArrived(ReadHueRegistrationReply(**reply));
        },
        false, QStringLiteral("Warte auf Antwort der Hue Bridge %1 …").arg(host));
}

// Runs when the bridge's reply has been read. The target is looked up now, not when the
// registration was started, and an answer of kind Nothing passes without a message.
void THdwGatewayPart::hueKeyArrived(const HueAnswer& answer) {
    switch (answer.kind) {
    case HueAnswer::Kind::NoReply:
        emit message(
            MessageKind::Information,
            QStringLiteral("Keine Antwort von der Hue Bridge innerhalb von 5 Sekunden empfangen, bitte "
                           "versuchen Sie es noch einmal und prüfen ggfs. die korrekte "
                           "Netzwerkverbindung."));
        break;
    case HueAnswer::Kind::Error:
        emit message(MessageKind::Error, answer.text);
        break;
    case HueAnswer::Kind::Ok: {
        // A new entry keeps the key until its OK makes it; an edited one takes it now.
        if (mode_ != Mode::New && !selected()) break;
        // The check comes before storing, so a key that is turned down leaves the previous one in
        // place.
        if (!HueKeyUsable(answer.text)) {
            emit message(MessageKind::Error, HueKeyRefusedText());
            break;
        }
        setHueKey(answer.text);
        model_.ProjectChanged = true;
        emit message(MessageKind::Information, QStringLiteral("Anmeldung erfolgreich ausgeführt!"));
        break;
    }
    case HueAnswer::Kind::Nothing:
        break;
    }
}

// Each gateway's answer (or its silence until the deadline) ends in a message naming it.
void THdwGatewayPart::learnEnOcean() {
    // The server comes first because the gateways are about to be told to send to it; without it
    // no gateway is contacted.
    if (!calls_.peers().startServer()) return;
    for (int i = 0; i < model_.HdwInterfList.count(); ++i) {
        const THdwInterface* gateway = model_.HdwInterfList.object(i);
        if (!gateway || gateway->SysID != 14000) continue;
        const QString who = QStringLiteral("%1 (%2)").arg(model_.HdwInterfList.text(i), gateway->IPAdr);
        const QString failed =
            QStringLiteral("Fehler beim Einschalten des Anlernmodus am EnOcean-Gateway ") + who;
        // The own address is asked for each gateway separately, as the one under which this
        // machine is reached can depend on the gateway's network.
        const std::string own = toCp1252(calls_.peers().ownAddressFor(gateway->IPAdr));
        const std::string target =
            toCp1252(gateway->IPAdr + u':' + QString::number(PeerPort(gateway->IPPort)));
        const LibraryCall config = EnoGatewayConfigCall(calls_.peers(), target, own, 1);
        // A gateway whose call cannot be made is reported and passed over, so the remaining ones
        // still get their turn.
        if (!config) {
            emit message(MessageKind::Error, failed);
            continue;
        }
        calls_.callAside(
            THdwCommand::EnoLearn, config,
            [this, who, failed](std::optional<int> result) {
                const bool done = result && *result == 0;
                emit message(done ? MessageKind::Information : MessageKind::Error,
                             done ? QStringLiteral("Das EnOcean-Gateway ") + who +
                                        QStringLiteral(" ist im Anlernmodus.")
                                  : failed);
            },
            false, QStringLiteral("Anlernmodus: warte auf Antwort vom EnOcean-Gateway %1 …").arg(who));
    }
}

} // namespace quintor
