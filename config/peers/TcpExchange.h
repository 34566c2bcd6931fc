// One TCP exchange with a gateway (Hue bridge, Lightify gateway, the central's
// script interface). It blocks: it runs on a worker thread (a peer call), each
// step bounded by its time.
#pragma once

#include <QByteArray>
#include <QString>

namespace quintor {

class TcpExchange {
public:
    TcpExchange() = default;
    ~TcpExchange() { disconnect(); }
    TcpExchange(const TcpExchange&) = delete;
    TcpExchange& operator=(const TcpExchange&) = delete;

    // True when connected within timeoutMs (an address or a host name).
    bool connectTo(const QString& host, int port, int timeoutMs);
    bool connected() const { return fd_ >= 0; }
    // False when not everything could be sent within timeoutMs.
    bool write(const QByteArray& bytes, int timeoutMs = 3000);
    // Up to timeoutMs for the first data; then whatever follows until settleMs pass
    // without more (or the peer closes). Empty when nothing came.
    QByteArray readReply(int settleMs, int timeoutMs);
    // Reads until the peer closes, or up to timeoutMs of silence, at most maxBytes.
    QByteArray readUntilClosed(int timeoutMs, qint64 maxBytes);
    void disconnect();

private:
    // Readable within ms (or closed): true; nothing: false.
    bool readable(int ms) const;
    // Appends what is there (at most max bytes); false when the peer closed or failed.
    bool readSome(QByteArray& out, qint64 max);

    int fd_ = -1;
};

} // namespace quintor
