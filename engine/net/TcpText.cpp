/*
 * Opens, writes and reads non-blocking IPv4 sockets within a time limit. Each operation makes its
 * system call first and turns to WaitSocket only when the call would block. The time limit becomes
 * one fixed deadline at the start, so interruptions and partial transfers do not extend it. The
 * caller owns a socket that was returned; a failed connect closes its own.
 */
#include "engine/net/TcpText.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace net {

int ConnectSocket(const std::string& host, int port, Clock::time_point deadline, const TCancelFlag* cancel) {
    IgnoreBrokenPipes();
    if (port < 1 || port > 65535 || host.empty()) return kTcpNotConnected;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A dotted address needs no lookup; anything else is resolved as a name.
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        addrinfo hints{};
        // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid. The
        // first address found is the one used.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return kTcpHostNotFound;
        address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return kTcpNoSocket;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (errno == EINPROGRESS && WaitSocket(fd, false, deadline, cancel) == TWaitResult::Ready) {
        // A writable socket only means that the attempt has ended. SO_ERROR tells whether it
        // succeeded or, for example, was refused.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return fd;
    }
    ::close(fd);
    return kTcpNotConnected;
}

} // namespace net

int tcpConnect(const std::string& host, int port, int timeoutMs, const net::TCancelFlag* cancel) {
    return net::ConnectSocket(host, port, net::Clock::now() + std::chrono::milliseconds(timeoutMs), cancel);
}

int tcpSendText(int fd, std::string_view text, int timeoutMs, const net::TCancelFlag* cancel) {
    const auto deadline = net::Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t sent = 0;
    // send may take only part of the text, so each round continues at the first unsent byte. An
    // empty text returns 0 without a call.
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const net::TWaitResult w = net::WaitSocket(fd, false, deadline, cancel);
            if (w == net::TWaitResult::Timeout) return -3;
            if (w == net::TWaitResult::Error) return -4;
            continue;
        }
        return -4;
    }
    return static_cast<int>(sent);
}

int tcpReceive(int fd, std::string& buffer, int size, int waitMs, const net::TCancelFlag* cancel) {
    buffer.clear();
    // This 0 looks the same to the caller as a closed peer.
    if (size <= 0) return 0;
    const auto deadline = net::Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // recv needs the room up front; afterwards the string is cut to the bytes that came. With
        // a size of 8192 and 100 bytes received, its length is 100.
        buffer.resize(static_cast<size_t>(size));
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n >= 0) {
            buffer.resize(static_cast<size_t>(n));
            return static_cast<int>(n);
        }
        // Emptied before any error path, so no filler bytes from the resize reach the caller.
        buffer.clear();
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -4;
        const net::TWaitResult w = net::WaitSocket(fd, true, deadline, cancel);
        if (w == net::TWaitResult::Timeout) return kTcpReceiveTimeout;
        if (w == net::TWaitResult::Error) return -4;
    }
}
