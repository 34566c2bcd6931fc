#include "testsupport/RawPush.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace testsupport {

std::string PushAnswer(const char* source, int port, int index, const std::string& text,
                       const std::string& headers, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_in own{};
    own.sin_family = AF_INET;
    // The port in own stays 0, so bind fixes just the source address and the system picks the
    // port.
    inet_pton(AF_INET, source, &own.sin_addr);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &peer.sin_addr);
    std::string answer;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) {
        // text goes in as it stands: "<i4>5</i4>" arrives as a typed value, and a literal '<' must
        // come already escaped.
        const std::string body = "<?xml version=\"1.0\"?><methodCall><methodName>setvisuval</methodName><params>"
                                 "<param><value><i4>" +
                                 std::to_string(index) + "</i4></value></param><param><value>" + text +
                                 "</value></param></params></methodCall>";
        // Each line in headers must bring its own "\r\n", as "Connection" follows directly.
        const std::string request = "POST " + path + " HTTP/1.1\r\n" + headers +
                                    "Connection: close\r\nContent-Length: " + std::to_string(body.size()) +
                                    "\r\n\r\n" + body;
        // With MSG_NOSIGNAL a connection closed by the peer fails the send instead of raising
        // SIGPIPE, which would end the test.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char reply[4096];
            const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
            if (n > 0) answer.assign(reply, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

bool PushFrom(const char* source, int port, int index, const std::string& text) {
    // An HTTP error or a fault reply counts as true too.
    return !PushAnswer(source, port, index, text).empty();
}

} // namespace testsupport
