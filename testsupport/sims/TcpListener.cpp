/*
 * Accepts loopback TCP connections on one background thread and gives each descriptor to the
 * caller's handler, closing it when the handler returns. The free functions are the blocking reads
 * and writes such a handler can use on that descriptor. A handler that takes long delays both the
 * next connection and stop().
 */
#include "testsupport/sims/TcpListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>

namespace sim {

TcpListener::~TcpListener() {
    stop();
}

bool TcpListener::start(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    const int reuse = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // On failure fd_ stays open until stop() or the destructor closes it.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0)
        return false;
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd listening{fd_, POLLIN, 0};
            // The 50 ms timeout lets the loop see stop_ even when nobody connects; a bare accept
            // would block and stop() would hang in join.
            if (::poll(&listening, 1, 50) <= 0) continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            serve_(client);
            ::close(client);
        }
    });
    return true;
}

void TcpListener::stop() {
    stop_ = true;
    // Joining before the close keeps the thread from polling a descriptor number that may already
    // be reused.
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {

enum class TRead { Data, Nothing, Closed };

// Nothing when no byte came within waitMs; Closed at the peer's end or an error.
TRead ReadSome(int fd, std::string& into, int waitMs) {
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, waitMs) <= 0) return TRead::Nothing;
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return TRead::Closed;
    into.append(chunk, static_cast<size_t>(n));
    return TRead::Data;
}

} // namespace

std::string ReadHttpRequest(int fd, std::string* trailing) {
    std::string request;
    size_t bodyStart = std::string::npos;
    size_t length = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline && request.size() < (1u << 20)) {
        if (bodyStart != std::string::npos && request.size() >= bodyStart + length) break;
        // A request whose first bytes come after a pause (a client may wait
        // before it sends) is waited for; a closed connection ends it.
        const TRead read = ReadSome(fd, request, 50);
        if (read == TRead::Closed) break;
        if (read == TRead::Nothing) continue;
        if (bodyStart == std::string::npos) {
            const size_t end = request.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            bodyStart = end + 4;
            std::string header = request.substr(0, end);
            for (char& c : header)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const size_t field = header.find("content-length:");
            // The 15 skips "content-length:", and strtoul skips the blanks after it. Without the
            // field length stays 0, so the request is complete at the blank line.
            if (field != std::string::npos) length = std::strtoul(header.c_str() + field + 15, nullptr, 10);
        }
    }
    // One read can run past the body: with bodyStart 60, length 5 and 70 bytes received, 65 stay
    // and 5 go to trailing.
    if (bodyStart != std::string::npos && request.size() > bodyStart + length) {
        if (trailing) *trailing = request.substr(bodyStart + length);
        request.resize(bodyStart + length);
    }
    if (trailing) *trailing += ReadAvailable(fd, 100);
    return request;
}

std::string ReadAvailable(int fd, int waitMs) {
    std::string bytes;
    // The wait starts anew after each chunk, so a steady sender can hold this longer than waitMs.
    while (bytes.size() < 65536 && ReadSome(fd, bytes, waitMs) == TRead::Data) {
    }
    return bytes;
}

void SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
}

} // namespace sim
