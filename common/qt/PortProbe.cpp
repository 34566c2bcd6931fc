/*
 * Checks step by step whether a TCP port accepts connections. fd_ carries the state between looks:
 * -1 means that the next look starts a connect, any other value that one is under way.
 */
#include "common/qt/PortProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

TPortProbe::TPortProbe(const std::string& address, int port) : address_(address), port_(port) {}

TPortProbe::~TPortProbe() {
    close();
}

void TPortProbe::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool TPortProbe::answered() {
    if (fd_ < 0) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        // Only dotted addresses are parsed, no host names, as a name lookup could block.
        if (address_.empty())
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        else if (::inet_pton(AF_INET, address_.c_str(), &addr.sin_addr) != 1)
            return false;
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            // EINPROGRESS is the normal start and keeps fd_ for the next look; other errors drop
            // it.
            if (errno != EINPROGRESS) close();
            return false;
        }
    } else {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 0) <= 0) return false; // not yet answered
        int error = 0;
        socklen_t length = sizeof error;
        // A refused connect also makes the socket writable, so only SO_ERROR tells success from
        // failure.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            close();
            return false;
        }
    }
    close();
    return true;
}
