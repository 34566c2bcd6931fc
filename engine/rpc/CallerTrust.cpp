/*
 * Sorts peer addresses into trusted and not: loopback passes at once, any other address needs the
 * installed sign-on check to accept it.
 */
#include "engine/rpc/CallerTrust.h"

#include "common/xmlrpc/XmlRpcServer.h"

#include <arpa/inet.h>
#include <atomic>

namespace {

std::atomic<TSignedOnCheck> signedOnCheck{nullptr};

} // namespace

bool IsLoopbackAddress(std::string_view address) {
    in_addr parsed{};
    const std::string text(address);
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    return (ntohl(parsed.s_addr) >> 24) == 127;
}

void SetSignedOnCheck(TSignedOnCheck check) {
    signedOnCheck.store(check);
}

bool IsTrustedPeer(const std::string& address) {
    if (IsLoopbackAddress(address)) return true;
    const TSignedOnCheck check = signedOnCheck.load();
    return check != nullptr && !address.empty() && check(address);
}

bool CallerIsTrusted(const XmlRpc::XmlRpcServerMethod& method) {
    return method.server() != nullptr && IsTrustedPeer(method.server()->currentPeerAddress());
}
