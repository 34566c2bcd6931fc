/*
 * Decides whether the peer of the request being executed may call the engine back. The address
 * comes from the server installed here; without one it is empty, which counts as refused and is
 * logged as "<unknown>".
 */
#include "engine/rpc/CallbackPeers.h"

#include "engine/core/Tables.h"
#include "engine/core/file/EngineConfig.h"
#include "engine/rpc/CallerTrust.h"
#include "engine/rpc/RpcErrorLog.h"

#include <atomic>
#include <shared_mutex>

namespace {

std::atomic<const XmlRpc::XmlRpcServer*> callbackServer{nullptr};

constexpr std::string_view kRefused = "Callback refused from ";

void LogRefused(const std::string& address) {
    WritePeerNotice(kRefused, address.empty() ? std::string("<unknown>") : address);
}

} // namespace

bool IsCallbackPeer(const std::string& address) {
    // An empty address must stop here, or it would match a central or interface whose address is
    // not set.
    if (address.empty()) return false;
    if (IsLoopbackAddress(address)) return true;
    // The central's address and the table are read under the lock.
    std::shared_lock lock(EngineLock);
    if (address == CentralAddress) return true;
    for (const auto& iface : IfTable)
        if (iface && iface->Address == address) return true;
    return false;
}

void SetCallbackPeerServer(const XmlRpc::XmlRpcServer* server) {
    callbackServer.store(server);
}

bool CallerIsCallbackPeer() {
    const XmlRpc::XmlRpcServer* server = callbackServer.load();
    const std::string address = server ? server->currentPeerAddress() : std::string();
    if (IsCallbackPeer(address)) return true;
    LogRefused(address);
    return false;
}
