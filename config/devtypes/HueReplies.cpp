#include "config/devtypes/HueReplies.h"

namespace quintor {

namespace {

const QByteArray kBody = QByteArrayLiteral("{\"devicetype\":\"Tovarin#ZephKambrell\"}");

// The body behind the first CR LF CR LF found after the first character; false when none.
bool BodyOf(const QByteArray& reply, QByteArray& body) {
    const qsizetype end = reply.indexOf("\r\n\r\n", 1);
    if (end < 0) return false;
    body = reply.mid(end + 4);
    return true;
}

// The text after key up to the next '}', without a leading and a trailing '"'.
QString ValueAfter(const QByteArray& body, const QByteArray& key) {
    const qsizetype at = body.indexOf(key);
    if (at < 0) return {};
    const qsizetype from = at + key.size();
    const qsizetype close = body.indexOf('}', from);
    QByteArray value = body.mid(from, close < 0 ? -1 : close - from).trimmed();
    if (value.startsWith('"')) value.remove(0, 1);
    if (value.endsWith('"')) value.chop(1);
    return QString::fromUtf8(value);
}

} // namespace

QByteArray HueRegistrationRequest(const QString& host) {
    return "POST /api HTTP/1.1\r\nHost:" + host.toUtf8() +
           "\r\nContent-Length: " + QByteArray::number(kBody.size()) + "\r\n\r\n" + kBody + "\r\n";
}

bool HueKeyUsable(const QString& key) {
    for (QChar c : key)
        if (c == u'\r' || c == u'\n' || c == u' ' || c == u'/' || c.unicode() < 32 || c.unicode() > 126)
            return false;
    return !key.isEmpty();
}

QString HueKeyRefusedText() {
    return QStringLiteral("Der Zugriffsschlüssel der Philips-Hue-Bridge enthält unzulässige Zeichen.");
}

QByteArray HueTestRequest(const QString& key, const QString& host) {
    // Without a key the bridge is asked all the same: its answer says what is wrong.
    if (!key.isEmpty() && !HueKeyUsable(key)) return {};
    return "GET /api/" + key.toLatin1() + "/lights HTTP/1.1 \r\nHost: " + host.toUtf8() + "\r\n\r\n";
}

HueAnswer ReadHueRegistrationReply(const QByteArray& reply) {
    QByteArray body;
    if (!BodyOf(reply, body)) return {HueAnswer::Kind::NoReply, {}};
    body = body.left(1024);
    if (body.indexOf("\"error\":", 1) >= 0) {
        const QString description = ValueAfter(body, "\"description\":");
        if (description.trimmed() == QLatin1String("link button not pressed"))
            return {HueAnswer::Kind::Error,
                    QStringLiteral(
                        "Der Knopf an der Hue Bridge wurde nicht gedrückt! Bitte drücken Sie den Knopf an "
                        "der Bridge und dann erst den Anmelde-Knopf!")};
        return {HueAnswer::Kind::Error, description};
    }
    // A refused request shows in the status line, which is not part of the body.
    if (body.contains("400 Bad") || reply.left(reply.indexOf("\r\n")).contains(" 400 "))
        return {
            HueAnswer::Kind::Error,
            QStringLiteral("Fehler bei Anfrage eines API-Keys, es kann helfen die Bridge neu zu starten.")};
    if (body.contains("\"success\":")) return {HueAnswer::Kind::Ok, ValueAfter(body, "\"username\":")};
    return {HueAnswer::Kind::Nothing, {}};
}

HueAnswer ReadHueTestReply(const QByteArray& reply) {
    QByteArray body;
    if (!BodyOf(reply, body)) return {HueAnswer::Kind::NoReply, {}};
    if (!body.contains("\"error\":")) return {HueAnswer::Kind::Ok, {}};
    return {HueAnswer::Kind::Error, ValueAfter(body, "\"description\":")};
}

} // namespace quintor
