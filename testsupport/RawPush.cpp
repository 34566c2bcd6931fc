#include "testsupport/RawPush.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace testsupport {

bool PushFrom(const char* source, int port, int index, const std::string& text) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in own{};
    own.sin_family = AF_INET;
    inet_pton(AF_INET, source, &own.sin_addr);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &peer.sin_addr);
    bool answered = false;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) {
        const std::string body = "<?xml version=\"1.0\"?><methodCall><methodName>setvisuval</methodName><params>"
                                 "<param><value><i4>" +
                                 std::to_string(index) + "</i4></value></param><param><value>" + text +
                                 "</value></param></params></methodCall>";
        const std::string request = "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
                                    "Connection: close\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char reply[4096];
            answered = ::recv(fd, reply, sizeof reply, 0) > 0;
        }
    }
    ::close(fd);
    return answered;
}

} // namespace testsupport
