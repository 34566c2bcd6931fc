/*
 * Asks a lamp gateway for its lamps and passes the answer to the matching parser. Both functions
 * look up the gateway, show the faults of its entry, connect the two outcomes of a TLampRequest
 * and start it. Either outcome releases the request, reports or imports, and calls done last. The
 * handlers run after the function has returned and hold the model by reference, the reply handlers
 * the session too, so both must outlive the exchange.
 */
#include "config/devtypes/LampExchange.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/TextFields.h"
#include "config/devtypes/HueReplies.h"
#include "config/devtypes/LampChecks.h"
#include "config/devtypes/LampImport.h"
#include "config/devtypes/LampRequest.h"
#include "config/peers/PeerPorts.h"

namespace quintor {

namespace devtypes {

namespace {

void error(ProjectModel& m, const QString& text) {
    m.prompts().showMessage(MessageKind::Error, text);
}

// JSON from the bridge is UTF-8; anything else is taken as Windows-1252.
QString decodeBody(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 decode to the replacement character: a lone E4, an "ä" in
    // Windows-1252, triggers the second reading.
    if (text.contains(QChar::ReplacementCharacter)) text = fromCp1252(bytes.toStdString());
    return text;
}

} // namespace

void ImportHueLights(ProjectModel& m, const DevTypeSession& s, int gatewayIndex, QObject* context,
                     std::function<void()> done) {
    const THdwInterface* gateway = LampGatewayAt(m, gatewayIndex);
    if (!gateway) {
        done();
        return;
    }
    // Copies, because the reply handler needs name and address later, when the gateway's entry may
    // have changed.
    const QString host = gateway->IPAdr;
    const QString key = gateway->HdwAddr;
    const QString name = m.HdwInterfList.text(gatewayIndex);
    for (const QString& fault : HueEntryFaults(host, key))
        error(m, fault);
    const QByteArray request = HueTestRequest(key, host);
    // Empty only for a key with refused characters, whose message the loop above has already
    // shown.
    if (request.isEmpty()) {
        done();
        return;
    }
    auto* exchange = new TLampRequest(context);
    QObject::connect(exchange, &TLampRequest::refused, exchange, [&m, exchange, done] {
        // Deleted later, not at once, since the handler runs inside a signal of this very object.
        exchange->deleteLater();
        error(m, HueBridgeNotFoundText());
        done();
    });
    QObject::connect(
        exchange, &TLampRequest::replied, exchange,
        [&m, &s, gatewayIndex, exchange, done, name, host](const QByteArray& reply) {
            exchange->deleteLater();
            const qsizetype end = reply.indexOf("\r\n\r\n", 1);
            // Covers an empty reply as well as one cut off within its headers. It is not parsed,
            // but done still follows.
            if (end < 0) error(m, HueNoReplyText(name, host)); // silent, or gone before its answer
            if (end >= 0) {
                const QString body = decodeBody(reply.mid(end + 4));
                // An error answer is reported instead of imported. From
                // {"error":{"description":"no access"}} the text up to the '}' is taken and its
                // quotes are stripped, leaving: no access.
                if (body.indexOf(QStringLiteral("\"error\":"), 1) >= 0)
                    error(m,
                          StripChar(GetKeyFieldSep(QStringLiteral("\"description\":"), body, u'}').trimmed(),
                                    u'"'));
                else
                    ParseHueLights(m, s, body, gatewayIndex);
            }
            done();
        });
    // Started only after both signals are connected, so no outcome can be missed.
    exchange->start(host, PeerPort(80), request,
                    {.connectMs = 3000,
                     .beforeRequestMs = 100,
                     .firstPauseMs = 500,
                     .timeoutMs = 3000, // a silent bridge is told within 5 s
                     .settleMs = 1000});
}

void ImportLightifyNodes(ProjectModel& m, const DevTypeSession& s, int gatewayIndex, QObject* context,
                         std::function<void()> done) {
    const THdwInterface* gateway = LampGatewayAt(m, gatewayIndex);
    if (!gateway) {
        done();
        return;
    }
    for (const QString& fault : LightifyEntryFaults(gateway->IPAdr))
        error(m, fault);
    auto* exchange = new TLampRequest(context);
    QObject::connect(exchange, &TLampRequest::refused, exchange, [&m, exchange, done] {
        exchange->deleteLater();
        error(m, LightifyNotReachedText());
        done();
    });
    QObject::connect(exchange, &TLampRequest::replied, exchange,
                     [&m, &s, gatewayIndex, exchange, done](const QByteArray& reply) {
                         exchange->deleteLater();
                         // An empty reply ends the import without a message, unlike with the Hue
                         // bridge.
                         if (!reply.isEmpty()) ParseLightifyNodes(m, s, reply, gatewayIndex);
                         done();
                     });
    // The gateway pointer is used up to this call only and is not captured, so the handlers do not
    // depend on the list entry staying in place.
    exchange->start(
        gateway->IPAdr, PeerPort(4000), LightifyProbe(),
        {.connectMs = 3000, .beforeRequestMs = 100, .firstPauseMs = 200, .timeoutMs = 2000, .settleMs = 100});
}

} // namespace devtypes

} // namespace quintor
