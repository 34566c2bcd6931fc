// Connection tests of the central and the gateways, and the Hue bridge registration.

#include "config/hardware/HdwInterfacesF.h"

#include "common/qt/QtCp1252.h"
#include "config/hardware/HdwPeerPorts.h"
#include "config/devtypes/HueReplies.h"
#include "config/hardware/TcpExchange.h"
#include "config/model/ProjectModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

#include <vector>

namespace {

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

const QString kHueNotFound =
    QStringLiteral("Philips Hue Bridge nicht gefunden, bitte überprüfen Sie die angegebene IP-Adresse.");

} // namespace

void THdwInterfacesF::TestCentConnectBtClick() {
    BusyCursor busy;
    char buffer[SKERVIL_SERIAL_BUFFER_SIZE] = {};
    const std::string address = toCp1252(CentIPEd->text());
    const auto read = Library.ReadSerialNumber;
    const int result =
        read ? CallAside([&] { return read(0, buffer, address.c_str(), PeerPort(3456)); }) : SKERVIL_FAILED;
    buffer[sizeof buffer - 1] = '\0';
    if (result < 0)
        model_.prompts().showMessage(MessageKind::Error,
                                     QStringLiteral("Fehler bei Verbindungsaufbau mit Zentrale - Abbruch"));
    else
        model_.prompts().showMessage(MessageKind::Information,
                                     QStringLiteral("Verbindung hergestellt mit Zentrale ") +
                                         fromCp1252(buffer));
}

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
    const int index = InterfLB->currentRow();
    const THdwInterface& gateway = *model_.HdwInterfList.object(index);
    const QString name = model_.HdwInterfList.text(index);
    const QString ok = QStringLiteral("Verbindungsprüfung ok ") + name;
    const QString failed = QStringLiteral("Fehler beim Verbindungsaufbau mit dem Gateway") + name;
    BusyCursor busy;
    switch (gateway.SysID) {
    case 14000: {
        if (!startServer()) return;
        const std::string address = toCp1252(gateway.IPAdr);
        const int port = PeerPort(gateway.IPPort);
        const auto command = Library.Command;
        const int n =
            command ? CallAside([&] { return command("ALIVE", address.c_str(), port); }) : SKERVIL_FAILED;
        model_.prompts().showMessage(n > 0 ? MessageKind::Information : MessageKind::Error,
                                     n > 0 ? ok : failed);
        break;
    }
    case 6000: {
        std::vector<char> buffer(256000, '\0');
        const std::string address = toCp1252(gateway.IPAdr);
        const auto list = Library.DeviceList;
        if (list)
            CallAside([&] {
                return list(buffer.data(), static_cast<int>(buffer.size()), 0, address.c_str(),
                            PeerPort(2001));
            });
        buffer.back() = '\0';
        const bool error = !Library.DeviceList || std::string_view(buffer.data()).starts_with("ERROR");
        model_.prompts().showMessage(error ? MessageKind::Error : MessageKind::Information,
                                     error ? failed : ok);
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
    if (gateway.IPAdr.size() < 7)
        model_.prompts().showMessage(
            MessageKind::Error,
            QStringLiteral(
                "Die IP-Adresse der Philips-Hue-Bridge ist nicht korrekt. Bitte prüfen Sie die Einstellungen "
                "im Reiter Gateway des Hardwarefensters."));
    if (gateway.HdwAddr.size() < 32)
        model_.prompts().showMessage(
            MessageKind::Error, QStringLiteral("Keine Zugriffsschlüssel für die Philips-Hue-Bridge "
                                               "vorhanden. Die Philips-Hue-Bridge muss im "
                                               "Reiter Gateway des Hardwarefensters angemeldet werden."));
    const QByteArray request = HueTestRequest(gateway.HdwAddr, gateway.IPAdr);
    if (request.isEmpty()) {
        model_.prompts().showMessage(MessageKind::Error, HueKeyRefusedText());
        return;
    }
    TcpExchange tcp;
    if (!tcp.connectTo(gateway.IPAdr, PeerPort(80), 3000)) {
        model_.prompts().showMessage(MessageKind::Error, kHueNotFound);
        return;
    }
    Pause(100);
    tcp.write(request);
    const QByteArray reply = tcp.readReply(500, 1000, 5000);
    tcp.disconnect();
    const HueAnswer answer = ReadHueTestReply(reply);
    if (answer.kind == HueAnswer::Kind::Ok)
        model_.prompts().showMessage(MessageKind::Information, QStringLiteral("Verbindung zum Gateway ") +
                                                                   name + QStringLiteral(" ist ok."));
    else if (answer.kind == HueAnswer::Kind::Error)
        model_.prompts().showMessage(MessageKind::Error, answer.text);
}

void THdwInterfacesF::TestLightifyGateway(int index) {
    const THdwInterface& gateway = *model_.HdwInterfList.object(index);
    const QString name = model_.HdwInterfList.text(index);
    if (gateway.IPAdr.size() < 7)
        model_.prompts().showMessage(
            MessageKind::Error,
            QStringLiteral(
                "Die IP-Adresse des Osram-Lightify-Gateways ist nicht korrekt. Bitte prüfen Sie die "
                "Einstellungen im Reiter Gateway des Hardwarefensters."));
    TcpExchange tcp;
    if (!tcp.connectTo(gateway.IPAdr, PeerPort(4000), 3000)) {
        model_.prompts().showMessage(
            MessageKind::Error,
            QStringLiteral(
                "Fehler bei Verbindungsaufbau, bitte überprüfen Sie die IP-Adresse des Gateways."));
        return;
    }
    Pause(100);
    tcp.write(QByteArray::fromHex("070001130102030401"));
    // The reply is read (up to 65535 bytes, 2000 ms) but not examined.
    const QByteArray reply = tcp.readReply(200, 100, 2000).left(65535);
    Q_UNUSED(reply);
    model_.prompts().showMessage(MessageKind::Information, QStringLiteral("Verbindung zum Gateway ") + name +
                                                               QStringLiteral(" ist ok."));
    tcp.disconnect();
}

void THdwInterfacesF::PHGetUserkeyClick() {
    const QString host = InterfIPAdrEd->text().trimmed();
    TcpExchange tcp;
    if (!tcp.connectTo(host, PeerPort(80), 3000)) {
        model_.prompts().showMessage(MessageKind::Error, kHueNotFound);
        return;
    }
    Pause(200);
    tcp.write(HueRegistrationRequest(host));
    const QByteArray reply = tcp.readReply(500, 1000, 6000);
    tcp.disconnect();
    const HueAnswer answer = ReadHueRegistrationReply(reply);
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
    case HueAnswer::Kind::Ok: {
        // A new entry keeps the key until its OK makes it; an edited one takes it now.
        if (EditMode != 1 && !selectedGateway()) break;
        if (!HueKeyUsable(answer.text)) {
            model_.prompts().showMessage(MessageKind::Error, HueKeyRefusedText());
            break;
        }
        storeHueKey(answer.text);
        model_.ProjectChanged = true;
        model_.prompts().showMessage(MessageKind::Information,
                                     QStringLiteral("Anmeldung erfolgreich ausgeführt!"));
        break;
    }
    case HueAnswer::Kind::Nothing:
        break;
    }
}
