#include "engine/rpc/UnusablePort.h"

#include "engine/core/ListenFailure.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/start/EngineMain.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

} // namespace

void EndForUnusablePort(int port) {
    const int error = BindError(port);
    const bool taken = error == EADDRINUSE;
    const std::string reason =
        taken ? std::string("in use by another program") : error != 0 ? std::strerror(error) : "no reason given";
    const std::string detail = std::to_string(port) + " (" + reason + "): the engine ends";
    std::fprintf(stderr, "Dravix: cannot listen on port %s\n", detail.c_str());
    WriteSysLog(1, "Error - the RPC server cannot listen on port ", detail, true);
    EndForListenFailure(taken ? EnginePortTakenResult : EngineCannotListenResult);
}
