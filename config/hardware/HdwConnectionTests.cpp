// Connection tests of the central and the gateways, and the Hue bridge registration.

#include "config/hardware/HdwInterfacesF.h"

#include "common/qt/QtCp1252.h"
#include "config/devtypes/HueReplies.h"
#include "config/devtypes/LampChecks.h"
#include "config/model/ProjectModel.h"
#include "config/peers/LibraryCalls.h"
#include "config/peers/PeerPorts.h"
#include "config/peers/PeerService.h"
#include "config/peers/TcpExchange.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>
#include <string_view>
#include <vector>

namespace quintor {

namespace {

const QString kHueNotFound = HueBridgeNotFoundText();

// Connects (3 s), sends request and reads the reply (see TcpExchange::readReply);
// runs on a worker. Nothing when no connection came about.
std::optional<QByteArray> Exchange(const QString& host, int port, const QByteArray& request, int settleMs,
                                   int timeoutMs) {
    TcpExchange tcp;
    // No value means no connection. A peer that accepts the connection but stays silent still
    // gives a value, so callers can tell the two apart.
    if (!tcp.connectTo(host, port, 3000)) return std::nullopt;
    tcp.write(request);
    return tcp.readReply(settleMs, timeoutMs);
}

// What the window shows while it waits for the gateway's answer.
QString GatewayWaitText(const QString& name, const QString& address) {
    return QStringLiteral("Warte auf Antwort vom Gateway %1 (%2) …").arg(name, address);
}

} // namespace

// The central's answer (or its silence until the deadline) comes back as a
// message; the button stays disabled meanwhile.
void THdwInterfacesF::TestCentConnectBtClick() {
    const QString failed = QStringLiteral("Fehler bei Verbindungsaufbau mit Zentrale - Abbruch");
    // Owned by the call as well: a call given up at its deadline may still write.
    auto buffer = std::make_shared<std::vector<char>>(SKERVIL_SERIAL_BUFFER_SIZE, '\0');
    // The address is taken from the entry field as it stands, so one that was typed but not yet
    // stored can be tested.
    const LibraryCall read = ReadSerialNumberCall(peers_, buffer, toCp1252(CentIPEd->text()), PeerPort(3456));
    // An empty call leaves nothing to run or wait for, so the failure is reported at once.
    if (!read) {
        model_.prompts().showMessage(MessageKind::Error, failed);
        return;
    }
    callAside(
        TestCentConnectBt, read,
        [this, buffer, failed](std::optional<int> result) {
            // No result means that the call was given up. A negative number is a failure as well,
            // while 0 counts as success.
            if (!result || *result < 0) {
                model_.prompts().showMessage(MessageKind::Error, failed);
                return;
            }
            // The text is read up to its first zero byte. Setting the last byte keeps that reading
            // inside the buffer even if the reply filled it completely.
            buffer->back() = '\0';
            model_.prompts().showMessage(MessageKind::Information,
                                         QStringLiteral("Verbindung hergestellt mit Zentrale ") +
                                             fromCp1252(buffer->data()));
        },
        false, QStringLiteral("Warte auf Antwort der Zentrale %1 …").arg(CentIPEd->text()));
}

// Tests the chosen gateway in the way its SysID asks for. A single entry is selected without
// asking; with several and none selected the user is told to choose.
void THdwInterfacesF::TestConnectBtClick() {
    if (InterfLB->count() == 0) return;
    if (!selectedGateway()) {
        if (InterfLB->count() != 1) {
            model_.prompts().showMessage(MessageKind::Error, QStringLiteral("Kein Eintrag ausgewählt"));
            return;
        }
        InterfLB->setCurrentRow(0);
        InterfLB->item(0)->setSelected(true);
    }
    // The row in the list box is also the index into HdwInterfList, so both must keep the same
    // order.
    const int index = InterfLB->currentRow();
    // This reference is used only until the call is under way. The answer comes later, when the
    // entry may have changed or gone, so the functions handed to callAside() hold copies of the
    // name, address and texts.
    const THdwInterface& gateway = *model_.HdwInterfList.object(index);
    const QString name = model_.HdwInterfList.text(index);
    const QString ok = QStringLiteral("Verbindungsprüfung ok ") + name;
    const QString failed = QStringLiteral("Fehler beim Verbindungsaufbau mit dem Gateway ") + name;
    const std::string address = toCp1252(gateway.IPAdr);
    const QString waiting = GatewayWaitText(name, gateway.IPAdr);
    switch (gateway.SysID) {
    case 14000: {
        // Without the running server the test ends here, before a command is made.
        if (!peers_.startServer()) return;
        const LibraryCall command = CommandCall(peers_, "ALIVE", address, PeerPort(gateway.IPPort));
        if (!command) {
            model_.prompts().showMessage(MessageKind::Error, failed);
            return;
        }
        callAside(
            TestConnectBt, command,
            [this, ok, failed](std::optional<int> n) {
                // Only a number above 0 counts as alive; 0, a negative number and a call given up
                // all show the failure text. This differs from the test of the central, where 0 is
                // a success.
                const bool alive = n && *n > 0;
                model_.prompts().showMessage(alive ? MessageKind::Information : MessageKind::Error,
                                             alive ? ok : failed);
            },
            false, waiting);
        break;
    }
    case 6000: {
        // Shared by the call and the function that reads the answer, so the memory stays valid for
        // whichever of them finishes last.
        auto buffer = std::make_shared<std::vector<char>>(256000, '\0');
        const LibraryCall list = DeviceListCall(peers_, buffer, address, PeerPort(2001));
        if (!list) {
            model_.prompts().showMessage(MessageKind::Error, failed);
            break;
        }
        callAside(
            TestConnectBt, list,
            [this, buffer, ok, failed](std::optional<int> result) {
                buffer->back() = '\0';
                // The result only tells whether the call came back; its number is not looked at.
                // Whether the gateway failed is read from the text, which then begins with
                // "ERROR".
                const bool error = !result || std::string_view(buffer->data()).starts_with("ERROR");
                model_.prompts().showMessage(error ? MessageKind::Error : MessageKind::Information,
                                             error ? failed : ok);
            },
            false, waiting);
        break;
    }
    case 5000:
        TestHueBridge(index);
        break;
    case 5100:
        TestLightifyGateway(index);
        break;
    default:
        break;
    }
}

void THdwInterfacesF::TestHueBridge(int index) {
    const THdwInterface& gateway = *model_.HdwInterfList.object(index);
    const QString name = model_.HdwInterfList.text(index);
    for (const QString& fault : HueEntryFaults(gateway.IPAdr, gateway.HdwAddr))
        model_.prompts().showMessage(MessageKind::Error, fault);
    // Each fault of the entry was shown in a message of its own. Whether the test can go on is
    // decided by the request: an empty one ends it here.
    const QByteArray request = HueTestRequest(gateway.HdwAddr, gateway.IPAdr);
    if (request.isEmpty()) return;
    callAside(
        TestConnectBt,
        [host = gateway.IPAdr, port = PeerPort(80), request] {
            // Runs on a worker, so it uses its own copies of host, port and request and does not
            // touch the window or the model.
            return Exchange(host, port, request, 1000, 5000);
        },
        [this, name](std::optional<std::optional<QByteArray>> reply) {
            // There are two layers: the outer one is empty when the call was given up, the inner
            // one when no connection came about. Both must be checked before the reply is read,
            // and both give the same message.
            if (!reply || !*reply) {
                model_.prompts().showMessage(MessageKind::Error, kHueNotFound);
                return;
            }
            const HueAnswer answer = ReadHueTestReply(**reply);
            if (answer.kind == HueAnswer::Kind::Ok)
                model_.prompts().showMessage(MessageKind::Information,
                                             QStringLiteral("Verbindung zum Gateway ") + name +
                                                 QStringLiteral(" ist ok."));
            else if (answer.kind == HueAnswer::Kind::Error)
                model_.prompts().showMessage(MessageKind::Error, answer.text);
        },
        false, GatewayWaitText(name, gateway.IPAdr));
}

// The reply is read (up to 2000 ms) but not examined: a connection is enough.
void THdwInterfacesF::TestLightifyGateway(int index) {
    const THdwInterface& gateway = *model_.HdwInterfList.object(index);
    const QString name = model_.HdwInterfList.text(index);
    for (const QString& fault : LightifyEntryFaults(gateway.IPAdr))
        model_.prompts().showMessage(MessageKind::Error, fault);
    callAside(
        TestConnectBt,
        [host = gateway.IPAdr, port = PeerPort(4000)] {
            // The waits are shorter than for the Hue bridge (100 and 2000 ms against 1000 and
            // 5000), since the content of the reply does not matter here.
            return Exchange(host, port, LightifyProbe(), 100, 2000);
        },
        [this, name](std::optional<std::optional<QByteArray>> reply) {
            if (!reply || !*reply) {
                model_.prompts().showMessage(MessageKind::Error, LightifyNotReachedText());
                return;
            }
            model_.prompts().showMessage(MessageKind::Information, QStringLiteral("Verbindung zum Gateway ") +
                                                                       name + QStringLiteral(" ist ok."));
        },
        false, GatewayWaitText(name, gateway.IPAdr));
}

void THdwInterfacesF::PHGetUserkeyClick() {
    // Taken from the entry field and not from the list, so a bridge can be registered before its
    // entry exists. Spaces around the address are cut off first.
    const QString host = InterfIPAdrEd->text().trimmed();
    callAside(
        PHGetUserkey,
        [host, port = PeerPort(80), request = HueRegistrationRequest(host)] {
            return Exchange(host, port, request, 1000, 6000);
        },
        [this](std::optional<std::optional<QByteArray>> reply) {
            // As in the bridge test, a call given up and a failed connection are treated alike;
            // only a reply that was really read goes on to hueKeyArrived().
            if (!reply || !*reply) {
                model_.prompts().showMessage(MessageKind::Error, kHueNotFound);
                return;
            }
            hueKeyArrived(ReadHueRegistrationReply(**reply));
        },
        false, QStringLiteral("Warte auf Antwort der Hue Bridge %1 …").arg(host));
}

// Runs when the bridge's answer is in, some seconds after the click. What the window shows may
// have changed by then, so the edit mode and the selection are looked at here and not when the
// request is sent.
void THdwInterfacesF::hueKeyArrived(const HueAnswer& answer) {
    switch (answer.kind) {
    case HueAnswer::Kind::NoReply:
        model_.prompts().showMessage(
            MessageKind::Information,
            QStringLiteral(
                "Keine Antwort von der Hue Bridge innerhalb von 5 Sekunden empfangen, bitte versuchen Sie es "
                "nochmal einmal und prüfen ggfs. die korrekte Netzwerkverbindung."));
        break;
    case HueAnswer::Kind::Error:
        model_.prompts().showMessage(MessageKind::Error, answer.text);
        break;
    // Except in edit mode 1 an entry must be selected to take the key; if there is none, the key
    // is dropped without a message.
    case HueAnswer::Kind::Ok: {
        // A new entry keeps the key until its OK makes it; an edited one takes it now.
        if (EditMode != 1 && !selectedGateway()) break;
        // Checked before anything is stored, so a refused key leaves the entry and the project's
        // changed mark as they were.
        if (!HueKeyUsable(answer.text)) {
            model_.prompts().showMessage(MessageKind::Error, HueKeyRefusedText());
            break;
        }
        storeHueKey(answer.text);
        // The key belongs to the project's data, so the project has to count as changed or closing
        // would not ask to save it.
        model_.ProjectChanged = true;
        model_.prompts().showMessage(MessageKind::Information,
                                     QStringLiteral("Anmeldung erfolgreich ausgeführt!"));
        break;
    }
    case HueAnswer::Kind::Nothing:
        break;
    }
}

} // namespace quintor
