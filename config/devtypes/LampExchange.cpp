#include "config/devtypes/LampExchange.h"

#include "common/PeerPorts.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/TextFields.h"
#include "config/devtypes/HueReplies.h"
#include "config/devtypes/LampImport.h"
#include "config/devtypes/LampRequest.h"

namespace quintor {

namespace devtypes {

namespace {

int peerPort(int standardPort) {
    return MapPeerPort(PeerPortPairsFromEnvironment("QUINTORDESK_PEER_PORTS"), standardPort);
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

void ImportHueLights(ProjectModel& m, const DevTypeSession& s, int gatewayIndex, QObject* context,
                     std::function<void()> done) {
    const THdwInterface* gateway = gatewayAt(m, gatewayIndex);
    if (!gateway) {
        done();
        return;
    }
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
        done();
        return;
    }
    auto* exchange = new TLampRequest(context);
    QObject::connect(exchange, &TLampRequest::refused, exchange, [&m, exchange, done] {
        exchange->deleteLater();
        error(m, QStringLiteral("Philips Hue Bridge nicht gefunden, bitte überprüfen Sie die angegebene IP-Adresse."));
        done();
    });
    QObject::connect(exchange, &TLampRequest::replied, exchange,
                     [&m, &s, gatewayIndex, exchange, done](const QByteArray& reply) {
                         exchange->deleteLater();
                         const qsizetype end = reply.indexOf("\r\n\r\n", 1);
                         if (end >= 0) {
                             const QString body = decodeBody(reply.mid(end + 4));
                             if (body.indexOf(QStringLiteral("\"error\":"), 1) >= 0)
                                 error(m, StripChar(GetKeyFieldSep(QStringLiteral("\"description\":"), body, u'}')
                                                        .trimmed(),
                                                    u'"'));
                             else
                                 ParseHueLights(m, s, body, gatewayIndex);
                         }
                         done();
                     });
    exchange->start(host, peerPort(80), request,
                    {.connectMs = 3000, .beforeRequestMs = 100, .firstPauseMs = 500, .timeoutMs = 5000,
                     .settleMs = 1000});
}

void ImportLightifyNodes(ProjectModel& m, const DevTypeSession& s, int gatewayIndex, QObject* context,
                         std::function<void()> done) {
    const THdwInterface* gateway = gatewayAt(m, gatewayIndex);
    if (!gateway) {
        done();
        return;
    }
    if (gateway->IPAdr.size() < 7)
        error(m, QStringLiteral("Die IP-Adresse des Osram-Lightify-Gateways ist nicht korrekt. Bitte prüfen Sie die "
                                "Einstellungen im Reiter Gateway des Hardwarefensters."));
    auto* exchange = new TLampRequest(context);
    QObject::connect(exchange, &TLampRequest::refused, exchange, [&m, exchange, done] {
        exchange->deleteLater();
        error(m, QStringLiteral("Fehler bei Verbindungsaufbau, bitte überprüfen Sie die IP-Adresse des Gateways."));
        done();
    });
    QObject::connect(exchange, &TLampRequest::replied, exchange,
                     [&m, &s, gatewayIndex, exchange, done](const QByteArray& reply) {
                         exchange->deleteLater();
                         if (!reply.isEmpty()) ParseLightifyNodes(m, s, reply, gatewayIndex);
                         done();
                     });
    exchange->start(gateway->IPAdr, peerPort(4000), LightifyProbe(),
                    {.connectMs = 3000, .beforeRequestMs = 100, .firstPauseMs = 200, .timeoutMs = 2000,
                     .settleMs = 100});
}

} // namespace devtypes

} // namespace quintor
