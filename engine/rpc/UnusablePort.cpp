#include "engine/rpc/UnusablePort.h"

#include "engine/core/ListenFailure.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/start/EngineMain.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The error a bind of the port on every address gives now; 0 when it binds.
int BindError(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const int error = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// A socket of the system listens on the port (any address, IPv4 or IPv6):
// the kernel's tables, state 0A, local port in hex after the ':'.
bool SomethingListensOn(int port) {
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const auto colon = local.rfind(':');
            if (state != "0A" || colon == std::string::npos) continue;
            if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == port) return true;
        }
    }
    return false;
}

} // namespace

void EndForUnusablePort(int port) {
    const int error = BindError(port);
    // A connection that ended a moment ago (TIME-WAIT) also blocks the bind,
    // however the socket is set; only a listener is another program's port.
    const bool taken = error == EADDRINUSE && SomethingListensOn(port);
    const std::string reason = taken ? std::string("in use by another program")
                               : error == EADDRINUSE
                                   ? std::string("held by a connection that just ended, nothing "
                                                 "listens on it; free again within a minute")
                               : error != 0 ? std::strerror(error)
                                            : "no reason given";
    const std::string detail = std::to_string(port) + " (" + reason + "): the engine ends";
    std::fprintf(stderr, "Dravix: cannot listen on port %s\n", detail.c_str());
    WriteSysLog(1, "Error - the RPC server cannot listen on port ", detail, true);
    EndForListenFailure(taken ? EnginePortTakenResult : EngineCannotListenResult);
}
