/*
 * Holds one TCP conversation on a single non-blocking socket, kept in fd_, where -1 stands for no
 * connection. connectTo opens the socket, write sends, and the two read methods collect bytes
 * through readable and readSome. Every wait on the socket goes through pollUntil, so send and recv
 * do not block. A failed write or read leaves the socket open until disconnect, the destructor or
 * the next connectTo closes it.
 */
#include "config/peers/TcpExchange.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace quintor {

namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point end) {
    // A negative time would make poll wait without limit, so a passed end becomes 0: poll then
    // looks once and returns.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// poll, resumed after a signal, within the time left until end.
int pollUntil(pollfd& p, Clock::time_point end) {
    for (;;) {
        const int n = ::poll(&p, 1, msLeft(end));
        if (n >= 0 || errno != EINTR) return n;
    }
}

} // namespace

bool TcpExchange::connectTo(const QString& host, int port, int timeoutMs) {
    disconnect();
    if (port < 1 || port > 65535) return false;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray name = host.trimmed().toUtf8();
    if (::getaddrinfo(name.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    // All addresses share one end, so an address that stays silent uses up the time of those after
    // it.
    for (addrinfo* a = found; a && fd_ < 0 && msLeft(end) > 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        bool ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!ok && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            // A failed connect also makes the socket writable, so only SO_ERROR tells whether the
            // connection stands.
            ok = pollUntil(p, end) > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                 error == 0;
        }
        if (ok)
            fd_ = fd;
        else
            ::close(fd);
    }
    ::freeaddrinfo(found);
    return fd_ >= 0;
}

bool TcpExchange::write(const QByteArray& bytes, int timeoutMs) {
    if (fd_ < 0) return false;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd_, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The send buffer is full: wait until it drains. The end covers the whole write and is not
        // renewed by partial sends.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            if (pollUntil(p, end) > 0) continue;
        }
        return false;
    }
    return true;
}

bool TcpExchange::readable(int ms) const {
    pollfd p{fd_, POLLIN, 0};
    return pollUntil(p, Clock::now() + std::chrono::milliseconds(ms)) > 0;
}

bool TcpExchange::readSome(QByteArray& out, qint64 max) {
    char buffer[16384];
    // With max 16777216 and 16777000 bytes already in out, only 216 more are asked for, so out
    // never grows past max.
    const qint64 room = qMin<qint64>(max - out.size(), static_cast<qint64>(sizeof buffer));
    if (room <= 0) return false;
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, static_cast<size_t>(room), 0);
        if (n > 0) {
            out.append(buffer, static_cast<qsizetype>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        // Nothing there after all: the caller looks again.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

QByteArray TcpExchange::readReply(int settleMs, int timeoutMs) {
    QByteArray out;
    if (fd_ < 0) return out;
    constexpr qint64 kMax = 16 * 1024 * 1024;
    if (!readable(timeoutMs) || !readSome(out, kMax)) return out;
    // Each chunk starts a new wait of settleMs. A close counts as readable, but recv then returns
    // 0 and readSome ends the loop.
    while (readable(settleMs) && readSome(out, kMax)) {
    }
    return out;
}

QByteArray TcpExchange::readUntilClosed(int timeoutMs, qint64 maxBytes) {
    QByteArray out;
    if (fd_ < 0) return out;
    while (out.size() < maxBytes && readable(timeoutMs) && readSome(out, maxBytes)) {
    }
    return out;
}

void TcpExchange::disconnect() {
    if (fd_ >= 0) ::close(fd_);
    // Resetting to -1 lets a second call do nothing, so a reused descriptor number is not closed
    // by mistake.
    fd_ = -1;
}

} // namespace quintor
