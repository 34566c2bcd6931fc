// The central's script request (the device and channel names) and the reading of
// a parameter-set description (QtCore only).
#pragma once

#include <QByteArray>
#include <QString>

namespace quintor {

// The 14-line script, lines joined by LF, no LF at the end.
QString CcuNamesScript();
// The POST /Test.exe request; Basic credentials when user is not empty.
QByteArray CcuScriptRequest(const QString& host, int port, const QString& user, const QString& password);

struct HttpReply {
    int status = 0; // 0: no readable status line
    QByteArray contentType;
    QByteArray body;
};
// Splits a whole HTTP reply; the body is cut at Content-Length when one is given.
HttpReply ParseHttpReply(const QByteArray& bytes);
// The body as text: the charset of the content type when it names one this program
// knows, else UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString DecodeReplyText(const QByteArray& contentType, const QByteArray& body);

// "ID:TYPE" from a description text: the part after ",ID:" (and ",TYPE:") up to
// the next ',' cut to the text between its first two '"'; a missing key gives an
// empty side.
QString ValueIdTypeOf(const QString& description);

} // namespace quintor
