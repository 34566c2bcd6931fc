/*
 * Carries a request and its reply over one socket, with local event loops in place of blocking
 * waits. connectTo comes first, then write, then one of the two readers. WaitFor does not tell
 * what ended it, so its callers test the socket state, the buffered bytes and the clock again in a
 * loop.
 */
#include "config/hardware/TcpExchange.h"

#include "config/hardware/HdwPeerPorts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// Runs the event loop until signal fires on object or ms pass.
template <typename Signal> void WaitFor(QTcpSocket& socket, Signal signal, int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, signal, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

} // namespace

bool TcpExchange::connectTo(const QString& host, int port, int timeoutMs) {
    socket_.abort();
    socket_.connectToHost(host, static_cast<quint16>(port));
    QElapsedTimer clock;
    clock.start();
    // A refused connection returns the socket to UnconnectedState and ends the loop early; host
    // lookup and connecting keep it going until the deadline.
    while (socket_.state() != QAbstractSocket::ConnectedState &&
           socket_.state() != QAbstractSocket::UnconnectedState && clock.elapsed() < timeoutMs)
        WaitFor(socket_, &QAbstractSocket::connected, static_cast<int>(timeoutMs - clock.elapsed()));
    if (socket_.state() != QAbstractSocket::ConnectedState) {
        socket_.abort();
        return false;
    }
    return true;
}

void TcpExchange::write(const QByteArray& bytes) {
    socket_.write(bytes);
    socket_.flush();
}

QByteArray TcpExchange::readReply(int firstPauseMs, int settleMs, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // The clock already runs here: a first pause of 100 and a timeout of 500 leave about 400 ms
    // for the loop.
    Pause(firstPauseMs);
    while (socket_.bytesAvailable() == 0 && clock.elapsed() <= timeoutMs &&
           socket_.state() == QAbstractSocket::ConnectedState)
        WaitFor(socket_, &QIODevice::readyRead, 10);
    if (socket_.bytesAvailable() == 0) return {};
    Pause(settleMs);
    return socket_.readAll();
}

QByteArray TcpExchange::readUntilClosed(int timeoutMs, qint64 maxBytes) {
    QByteArray out;
    QElapsedTimer silence;
    silence.start();
    while (out.size() < maxBytes) {
        // Buffered bytes are taken before the state is tested, so what arrived just before the
        // peer closed is kept.
        if (socket_.bytesAvailable() > 0) {
            out += socket_.read(maxBytes - out.size());
            silence.restart();
            continue;
        }
        if (socket_.state() != QAbstractSocket::ConnectedState || silence.elapsed() > timeoutMs) break;
        // At exactly timeoutMs of silence the difference is 0, for which WaitFor returns at once;
        // the added 1 avoids spinning.
        WaitFor(socket_, &QIODevice::readyRead, static_cast<int>(timeoutMs - silence.elapsed()) + 1);
    }
    return out;
}

void TcpExchange::disconnect() {
    socket_.abort();
}
