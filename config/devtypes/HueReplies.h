// The Hue bridge's requests and replies as the hardware window and the import
// send and read them (QtCore only). The bridge key is a secret: it enters a request
// line only when it holds no CR, LF, blank or '/', and it is never logged.
#pragma once

#include <QByteArray>
#include <QString>

namespace quintor {

struct HueAnswer {
    enum class Kind { NoReply, Nothing, Ok, Error };
    Kind kind = Kind::NoReply;
    QString text; // the key for a registration, the message for an error
};

// "POST /api HTTP/1.1", "Host:" the address, Content-Length (of the JSON only), the
// empty line, {"devicetype":"Tovarin#ZephKambrell"} and CR LF.
QByteArray HueRegistrationRequest(const QString& host);
// "GET /api/KEY/lights HTTP/1.1 " ...; empty when the key is refused (an empty
// key is not: the request goes without one).
QByteArray HueTestRequest(const QString& key, const QString& host);
bool HueKeyUsable(const QString& key);
QString HueKeyRefusedText();

HueAnswer ReadHueRegistrationReply(const QByteArray& reply);
// Kind Ok, Error (with the bridge's description) or NoReply (nothing to show).
HueAnswer ReadHueTestReply(const QByteArray& reply);

} // namespace quintor
