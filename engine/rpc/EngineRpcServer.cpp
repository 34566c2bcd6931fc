/*
 * Ties each request to the address of the peer that sent it. The server builds connections that
 * look up their peer once, at construction, and a scope object puts that address into a per-thread
 * variable while a request runs. CallerIsTrusted reads it there, so it must be asked on the thread
 * that runs the request.
 */
#include "engine/rpc/EngineRpcServer.h"

#include "engine/rpc/XmlRpcServerConnection.h"

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

thread_local std::string currentCaller;
std::atomic<TSignedOnCheck> signedOnCheck{nullptr};

// A failed lookup or a peer that is not IPv4 gives an empty string, which CallerIsTrusted answers
// with false.
std::string PeerAddressOf(int fd) {
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &peer.sin_addr, text, sizeof(text))) return {};
    return text;
}

// A connection that runs each of its requests with its peer as the current caller.
class TEngineServerConnection : public XmlRpc::XmlRpcServerConnection {
public:
    TEngineServerConnection(int fd, XmlRpc::XmlRpcServer& server)
        : XmlRpcServerConnection(fd, server), peer_(PeerAddressOf(fd)) {}

protected:
    void executeRequest() override {
        TCallerScope scope(peer_);
        XmlRpcServerConnection::executeRequest();
    }

private:
    std::string peer_;
};

} // namespace

std::unique_ptr<XmlRpc::XmlRpcServerConnection> TEngineRpcServer::newConnection(int fd) {
    return std::make_unique<TEngineServerConnection>(fd, *this);
}

const std::string& CurrentCallerAddress() {
    return currentCaller;
}

bool IsLoopbackAddress(std::string_view address) {
    in_addr parsed{};
    const std::string text(address);
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    return (ntohl(parsed.s_addr) >> 24) == 127;
}

void SetSignedOnCheck(TSignedOnCheck check) {
    signedOnCheck.store(check);
}

bool CallerIsTrusted() {
    const std::string& caller = CurrentCallerAddress();
    if (IsLoopbackAddress(caller)) return true;
    const TSignedOnCheck check = signedOnCheck.load();
    return check != nullptr && !caller.empty() && check(caller);
}

// Scopes may nest: the outer address is kept here until the destructor puts it back.
TCallerScope::TCallerScope(std::string address) : previous_(std::move(currentCaller)) {
    currentCaller = std::move(address);
}

TCallerScope::~TCallerScope() {
    currentCaller = std::move(previous_);
}
