/*
 * Builds the HTTP request that asks a central for its device and channel names, and takes the
 * reply apart. CcuScriptRequest wraps the script in a POST; ParseHttpReply splits the received
 * bytes, and the content type and body it yields are what DecodeReplyText needs to produce text.
 * ValueIdTypeOf stands apart and picks two quoted fields out of a description. The functions share
 * no state and do no network traffic themselves.
 */
#include "config/peers/CcuScript.h"

#include "common/NumberParse.h"
#include "common/qt/QtCp1252.h"

#include <QStringDecoder>
#include <QStringList>

#include <string_view>

namespace quintor {

namespace {
std::string_view bytesView(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}
} // namespace

// Run by the central, it writes a line ";@address=name;" for each device, followed by a line
// ";&address=name;" for each of its channels, so a channel belongs to the last device line before
// it.
QString CcuNamesScript() {
    return QStringList{
        QStringLiteral("string id;"),
        QStringLiteral("foreach(id, root.Devices().EnumIDs()){"),
        QStringLiteral("  var dev=dom.GetObject(id);"),
        QStringLiteral("  if (dev) {"),
        QStringLiteral("    WriteLine(\";@\" # dev.Address() # \"=\" # dev.Name() # \";\");"),
        QStringLiteral("    string cid;"),
        QStringLiteral("    foreach(cid, dev.Channels().EnumIDs()){"),
        QStringLiteral("      var ch=dom.GetObject(cid);"),
        QStringLiteral("      if (ch) {"),
        QStringLiteral("        WriteLine(\";&\" # ch.Address() # \"=\" # ch.Name() # \";\");"),
        QStringLiteral("      }"),
        QStringLiteral("    }"),
        QStringLiteral("  }"),
        QStringLiteral("}"),
    }
        .join(u'\n');
}

QByteArray CcuScriptRequest(const QString& host, int port, const QString& user, const QString& password) {
    // Encoded before the header is built, because Content-Length counts UTF-8 bytes, not
    // characters.
    const QByteArray body = CcuNamesScript().toUtf8();
    QByteArray request =
        "POST /Test.exe HTTP/1.1\r\nHost: " + host.toUtf8() + ':' + QByteArray::number(port) +
        "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\n";
    // User "a" with password "b" is sent as the Base64 of "a:b", which is "YTpi".
    if (!user.isEmpty())
        request += "Authorization: Basic " + (user + u':' + password).toUtf8().toBase64() + "\r\n";
    return request + "Connection: close\r\n\r\n" + body;
}

HttpReply ParseHttpReply(const QByteArray& bytes) {
    HttpReply reply;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    // Without the blank line that ends the header the status stays 0 and the body empty.
    if (!bytes.startsWith("HTTP/") || end < 0) return reply;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    reply.status = status.size() >= 2 ? ParseInt(bytesView(status[1])).value_or(0) : 0;
    // -1 stands for no usable length; a negative or unreadable Content-Length leaves it so, and
    // the body then runs to the end of the bytes.
    qsizetype length = -1;
    for (const QByteArray& raw : lines.mid(1)) {
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-type") reply.contentType = value;
        if (name == "content-length") {
            if (const auto n = ParseInteger(bytesView(value)); n && *n >= 0)
                length = static_cast<qsizetype>(*n);
        }
    }
    reply.body = bytes.mid(end + 4);
    if (length >= 0) reply.body.truncate(length);
    return reply;
}

QString DecodeReplyText(const QByteArray& contentType, const QByteArray& body) {
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray charset = contentType.mid(at + 8);
        const qsizetype semicolon = charset.indexOf(';');
        if (semicolon >= 0) charset.truncate(semicolon);
        charset = charset.trimmed().toLower();
        // charset="UTF-8" is accepted like charset=UTF-8.
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
            charset = charset.mid(1, charset.size() - 2);
        if (charset == "windows-1252" || charset == "cp1252")
            return fromCp1252(std::string_view(body.constData(), static_cast<size_t>(body.size())));
        if (charset == "utf-8" || charset == "utf8") return QString::fromUtf8(body);
        if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii")
            return QString::fromLatin1(body);
    }
    // Stateless makes a sequence cut off at the end count as an error, so such a body also falls
    // through to Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (!utf8.hasError()) return text;
    return fromCp1252(std::string_view(body.constData(), static_cast<size_t>(body.size())));
}

namespace {

// The cut at the comma comes before the search for quotes, so an unquoted value yields an empty
// text and not the next field's. From ,ID:"STATE",TYPE:"BOOL" the key ,ID: gives STATE.
QString FieldAfter(const QString& text, const QString& key) {
    const qsizetype at = text.indexOf(key);
    if (at < 0) return {};
    QString part = text.mid(at + key.size());
    const qsizetype comma = part.indexOf(u',');
    if (comma >= 0) part.truncate(comma);
    const qsizetype first = part.indexOf(u'"');
    const qsizetype second = first < 0 ? -1 : part.indexOf(u'"', first + 1);
    return second < 0 ? QString() : part.mid(first + 1, second - first - 1);
}

} // namespace

QString ValueIdTypeOf(const QString& description) {
    return FieldAfter(description, QStringLiteral(",ID:")) + u':' +
           FieldAfter(description, QStringLiteral(",TYPE:"));
}

} // namespace quintor
