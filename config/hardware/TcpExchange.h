// One TCP exchange of the hardware window (Hue bridge, Lightify gateway, the
// central's script interface) on a QTcpSocket, waiting with the event loop running
// so painting goes on while a slow peer answers.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

class TcpExchange {
public:
    // True when connected within timeoutMs.
    bool connectTo(const QString& host, int port, int timeoutMs);
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void write(const QByteArray& bytes);
    // Waits firstPauseMs, then up to timeoutMs (from the start) for data; once data
    // is there, waits settleMs more and takes everything buffered. Empty when nothing came.
    QByteArray readReply(int firstPauseMs, int settleMs, int timeoutMs);
    // Reads until the peer closes, or up to timeoutMs of silence, at most maxBytes.
    QByteArray readUntilClosed(int timeoutMs, qint64 maxBytes);
    void disconnect();

private:
    QTcpSocket socket_;
};
