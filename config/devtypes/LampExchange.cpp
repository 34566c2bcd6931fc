#include "config/devtypes/LampExchange.h"

#include "common/PeerPorts.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/TextFields.h"
#include "config/devtypes/HueReplies.h"
#include "config/devtypes/LampImport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace quintor {

namespace devtypes {

namespace {

constexpr qint64 kMaxReply = 65535;

int peerPort(int standardPort) {
    return MapPeerPort(PeerPortPairsFromEnvironment("QUINTORDESK_PEER_PORTS"), standardPort);
}

// Runs the event loop for up to ms, or until the socket has news.
void waitOn(QTcpSocket& socket, int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QIODevice::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

// Runs the event loop for ms.
void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool connectTo(QTcpSocket& socket, const QString& host, int port, int timeoutMs) {
    socket.connectToHost(host, static_cast<quint16>(port));
    QElapsedTimer clock;
    clock.start();
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState &&
           clock.elapsed() < timeoutMs)
        waitOn(socket, static_cast<int>(timeoutMs - clock.elapsed()));
    if (socket.state() == QAbstractSocket::ConnectedState) return true;
    socket.abort();
    return false;
}

// Waits firstPauseMs, then for the first data up to timeoutMs from the start;
// then gathers for settleMs more (or until the peer closes), at most kMaxReply bytes.
QByteArray readReply(QTcpSocket& socket, int firstPauseMs, int settleMs, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    pause(firstPauseMs);
    while (socket.bytesAvailable() == 0 && clock.elapsed() <= timeoutMs &&
           socket.state() == QAbstractSocket::ConnectedState)
        waitOn(socket, 10);
    if (socket.bytesAvailable() == 0) return {};
    QByteArray out;
    QElapsedTimer settle;
    settle.start();
    for (;;) {
        out += socket.read(kMaxReply - out.size());
        if (out.size() >= kMaxReply || settle.elapsed() >= settleMs) break;
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) break;
        waitOn(socket, static_cast<int>(settleMs - settle.elapsed()));
    }
    return out;
}

const THdwInterface* gatewayAt(const ProjectModel& m, int index) {
    if (index < 0 || index >= m.HdwInterfList.count()) return nullptr;
    return m.HdwInterfList.object(index);
}

void error(ProjectModel& m, const QString& text) {
    m.prompts().showMessage(MessageKind::Error, text);
}

// JSON from the bridge is UTF-8; anything else is taken as Windows-1252.
QString decodeBody(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter)) text = fromCp1252(bytes.toStdString());
    return text;
}

} // namespace

QByteArray LightifyProbe() {
    return QByteArray("\x07\x00\x01\x13\x01\x02\x03\x04\x01", 9);
}

void ImportHueLights(ProjectModel& m, const DevTypeSession& s, int gatewayIndex) {
    const THdwInterface* gateway = gatewayAt(m, gatewayIndex);
    if (!gateway) return;
    const QString host = gateway->IPAdr;
    const QString key = gateway->HdwAddr;
    if (host.size() < 7)
        error(m, QStringLiteral("Die IP-Adresse der Philips-Hue-Bridge ist nicht korrekt. Bitte prüfen Sie die "
                                "Einstellungen im Reiter Gateway des Hardwarefensters."));
    if (key.size() < 32)
        error(m, QStringLiteral("Keine Zugriffsschlüssel für die Philips-Hue-Bridge vorhanden. Die "
                                "Philips-Hue-Bridge muss im Reiter Gateway des Hardwarefensters angemeldet werden."));
    const QByteArray request = HueTestRequest(key, host);
    if (request.isEmpty()) {
        error(m, HueKeyRefusedText());
        return;
    }
    QTcpSocket socket;
    if (!connectTo(socket, host, peerPort(80), 3000)) {
        error(m, QStringLiteral("Philips Hue Bridge nicht gefunden, bitte überprüfen Sie die angegebene IP-Adresse."));
        return;
    }
    pause(100);
    socket.write(request);
    socket.flush();
    const QByteArray reply = readReply(socket, 500, 1000, 5000);
    socket.abort();
    const qsizetype end = reply.indexOf("\r\n\r\n", 1);
    if (end < 0) return;
    const QString body = decodeBody(reply.mid(end + 4));
    if (body.indexOf(QStringLiteral("\"error\":"), 1) >= 0) {
        error(m, StripChar(GetKeyFieldSep(QStringLiteral("\"description\":"), body, u'}').trimmed(), u'"'));
        return;
    }
    ParseHueLights(m, s, body, gatewayIndex);
}

void ImportLightifyNodes(ProjectModel& m, const DevTypeSession& s, int gatewayIndex) {
    const THdwInterface* gateway = gatewayAt(m, gatewayIndex);
    if (!gateway) return;
    if (gateway->IPAdr.size() < 7)
        error(m, QStringLiteral("Die IP-Adresse des Osram-Lightify-Gateways ist nicht korrekt. Bitte prüfen Sie die "
                                "Einstellungen im Reiter Gateway des Hardwarefensters."));
    QTcpSocket socket;
    if (!connectTo(socket, gateway->IPAdr, peerPort(4000), 3000)) {
        error(m, QStringLiteral("Fehler bei Verbindungsaufbau, bitte überprüfen Sie die IP-Adresse des Gateways."));
        return;
    }
    pause(100);
    socket.write(LightifyProbe());
    socket.flush();
    const QByteArray reply = readReply(socket, 200, 100, 2000);
    if (!reply.isEmpty()) ParseLightifyNodes(m, s, reply, gatewayIndex);
    socket.abort();
}

} // namespace devtypes

} // namespace quintor
