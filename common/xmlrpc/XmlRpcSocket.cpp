/*
 * Wraps the POSIX socket calls for callers that wait for readiness elsewhere and keep no state
 * here beyond errno. A listening side goes through opening, address reuse, binding, listening and
 * accepting; a connecting side opens a socket, starts the connect and later asks for its pending
 * error. Connecting, reading and writing treat "not now" as success, so their true result does not
 * mean finished: the caller looks at eof, the string or the written count. Failure details stay in
 * errno, which has to be read before another call changes it.
 */
#include "common/xmlrpc/XmlRpcSocket.h"

#include "common/BrokenPipes.h"

#include "common/xmlrpc/XmlRpcTools.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace XmlRpc {
namespace {

constexpr std::size_t kReadChunk = 4096;
// A typical request, and a multicall of some dozen calls, in one read.
constexpr std::size_t kReadAvailableChunk = 16384;

// Reads until limit, the peer's end or nothing more to read (a transient
// error); with untilDrained also after a read that did not fill the buffer.
// False on a real error.
template <std::size_t Chunk>
bool readChunks(int fd, std::string& s, bool& eof, std::size_t limit, bool untilDrained) {
    // Reset here, so a caller may pass the same flag for each read.
    eof = false;
    std::array<char, Chunk> buffer;
    while (s.size() < limit) {
        // limit counts what s already held on entry. With 8192 bytes in s and a limit of 10000, a
        // 4096-byte buffer asks for 1808, so s never grows past the limit.
        const std::size_t want = std::min(buffer.size(), limit - s.size());
        const ssize_t n = ::recv(fd, buffer.data(), want, 0);
        if (XmlRpcTools::logEnabled(5))
            XmlRpcTools::log(5, "XmlRpcSocket: recv returned " + std::to_string(n) + ".");
        if (n > 0) {
            s.append(buffer.data(), static_cast<std::size_t>(n));
            // Compared with want, not the buffer size: a read shortened by the limit can still be
            // a full one.
            if (untilDrained && static_cast<std::size_t>(n) < want) break; // drained for now
        } else if (n == 0) {
            eof = true;
            break;
        } else if (errno == EINTR) {
            continue;
        } else {
            // EAGAIN lands here once the socket is empty and counts as success. Bytes appended by
            // earlier rounds stay in s either way.
            return XmlRpcSocket::isTransientError();
        }
    }
    return true;
}

} // namespace

void XmlRpcSocket::initialize() {
    IgnoreBrokenPipes();
}

int XmlRpcSocket::openTcpSocket() {
    initialize();
    // SOCK_CLOEXEC keeps the descriptor out of programs started with exec, which would otherwise
    // hold the connection open after it is closed here.
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

int XmlRpcSocket::openLocalSocket() {
    initialize();
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

void XmlRpcSocket::close(int fd) {
    if (XmlRpcTools::logEnabled(4))
        XmlRpcTools::log(4, "XmlRpcSocket::close: fd " + std::to_string(fd) + ".");
    ::close(fd);
}

bool XmlRpcSocket::makeNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    // The flags are read first and extended, because F_SETFL replaces the whole set.
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool XmlRpcSocket::allowAddressReuse(int fd) {
    const int on = 1;
    // Has to come before bind. It lets a restarted server take its port while old connections
    // still linger in TIME_WAIT.
    return ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

bool XmlRpcSocket::bindAnyAddress(int fd, int port) {
    return bindAddress(fd, {}, port);
}

bool XmlRpcSocket::bindAddress(int fd, const std::string& address, int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // inet_pton answers 0 for malformed text without setting errno, so EINVAL is set for callers
    // that report the last error.
    if (!address.empty() && ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        errno = EINVAL;
        return false;
    }
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
}

bool XmlRpcSocket::startListening(int fd, int backlog) {
    return ::listen(fd, backlog) == 0;
}

int XmlRpcSocket::acceptPending(int fd, std::string* peerAddress) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int client;
    do {
        // accept4 overwrites length with the size of the address, so each retry starts from the
        // full size.
        length = sizeof peer;
        // On Linux the new socket does not inherit O_NONBLOCK from the listening one; the caller
        // has to call makeNonBlocking itself.
        client = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    } while (client < 0 && errno == EINTR);
    if (client >= 0) {
        const int on = 1; // answers are written whole; no reason to wait for more
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    if (client >= 0 && peerAddress) {
        char text[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        *peerAddress = text;
    }
    return client;
}

int XmlRpcSocket::getPort(int fd) {
    sockaddr_in addr{};
    socklen_t length = sizeof addr;
    // After a bind to port 0 this is how to learn the port the system picked.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) return -1;
    return ntohs(addr.sin_port);
}

bool XmlRpcSocket::connectByName(int fd, const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Name lookup blocks, even when fd is non-blocking. Only the host is looked up; the port is
    // filled in below. EHOSTUNREACH makes a failed lookup satisfy isNotReachedError.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        errno = EHOSTUNREACH;
        return false;
    }
    // Copied out because freeaddrinfo releases the list that holds it.
    sockaddr_in addr = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (result < 0 && errno == EINTR);
    if (result == 0) {
        const int on = 1; // requests are written whole; no reason to wait for more
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return true;
    }
    // A non-blocking connect normally ends here with EINPROGRESS. Its outcome is known once the
    // socket turns writable, through takePendingError.
    if (!isTransientError()) return false;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

bool XmlRpcSocket::connectLocalPath(int, const std::string&) {
    errno = EAFNOSUPPORT; // local-domain connections are not offered
    return false;
}

int XmlRpcSocket::takePendingError(int fd) {
    int pending = 0;
    socklen_t length = sizeof pending;
    // Reading SO_ERROR also clears it, so a second call would report 0. When getsockopt itself
    // fails, its own error is reported instead.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) pending = errno;
    if (pending != 0) errno = pending;
    return pending;
}

bool XmlRpcSocket::nbRead(int fd, std::string& s, bool& eof, std::size_t limit) {
    return readChunks<kReadChunk>(fd, s, eof, limit, false);
}

bool XmlRpcSocket::readAvailable(int fd, std::string& s, bool& eof, std::size_t limit) {
    return readChunks<kReadAvailableChunk>(fd, s, eof, limit, true);
}

bool XmlRpcSocket::nbWrite(int fd, std::string_view s, std::size_t& written) {
    while (written < s.size()) {
        // written is both input and output. If the socket takes 6000 of 10000 bytes and then
        // answers EAGAIN, the result is true with written at 6000, and the next call with the same
        // s continues there.
        const ssize_t n = ::send(fd, s.data() + written, s.size() - written, MSG_NOSIGNAL);
        if (XmlRpcTools::logEnabled(5))
            XmlRpcTools::log(5, "XmlRpcSocket::nbWrite: send/write returned " + std::to_string(n) + ".");
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return n < 0 && isTransientError();
        }
    }
    return true;
}

int XmlRpcSocket::lastSocketError() {
    return errno;
}

std::string XmlRpcSocket::socketErrorText() {
    return "error " + std::to_string(lastSocketError());
}

bool XmlRpcSocket::isTransientError() {
    const int e = errno;
    // EINPROGRESS and EALREADY belong to a connect under way, the others to a call worth
    // repeating.
    return e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS || e == EALREADY || e == EINTR;
}

bool XmlRpcSocket::isNotReachedError(int error) {
    return error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH;
}

} // namespace XmlRpc

namespace XmlRpc {

bool XmlRpcSocket::idleConnectionEnded(int fd) {
    pollfd p{fd, POLLIN, 0};
    // A timeout of 0 makes this a check without waiting. Hang-ups and errors are reported though
    // only POLLIN is asked for, and a failing poll (-1) also counts as ended.
    return ::poll(&p, 1, 0) != 0;
}

} // namespace XmlRpc
