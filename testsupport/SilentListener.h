// A peer that accepts and never answers: a listening socket on 127.0.0.1 whose
// connections the system completes and nobody reads. A caller waits until its
// own deadline; the connections close with the listener.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

class SilentListener {
public:
    // On a free port, or on the given one (0 from port() when it is taken),
    // of 127.0.0.1 or another loopback address (host order, e.g. 0x7F000002).
    explicit SilentListener(int port = 0, std::uint32_t address = INADDR_LOOPBACK) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(address);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        socklen_t length = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            return;
        port_ = ntohs(addr.sin_port);
    }
    ~SilentListener() { close(); }
    // Closes the listener: the connections waiting in it and those taken are reset.
    void close() {
        for (const int c : taken_)
            ::close(c);
        taken_.clear();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    // 0 when no socket could be opened.
    int port() const { return port_; }
    // How many connections came since the last look. They are taken and stay
    // open, silent, until the listener closes: closing one with its request
    // unread would reset it, and a caller may then try again on a new one.
    int takeConnections() {
        int count = 0;
        pollfd waiting{fd_, POLLIN, 0};
        while (fd_ >= 0 && ::poll(&waiting, 1, 0) > 0) {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) break;
            taken_.push_back(c);
            ++count;
        }
        return count;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> taken_;
};
