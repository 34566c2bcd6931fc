/*
 * Decides whether a caller's address belongs to the central or an interface, first against the
 * configured texts, then against a list of resolved addresses. ResolveCallbackPeerHosts fills that
 * list, so a peer configured by host name matches by its IPv4 address only after a run that
 * resolved it.
 */
#include "engine/rpc/served/CallbackPeers.h"

#include "engine/core/EngineConfig.h"
#include "engine/core/Tables.h"
#include "engine/rpc/RpcErrorLog.h"
#include "engine/rpc/served/CallerTrust.h"

#include <algorithm>
#include <arpa/inet.h>
#include <mutex>
#include <netdb.h>
#include <shared_mutex>
#include <vector>

namespace {

std::mutex resolvedLock;
std::vector<std::string> resolvedAddresses; // guarded by resolvedLock

bool IsDottedAddress(const std::string& text) {
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

void AddAddressesOf(const std::string& host, std::vector<std::string>& out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may return the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
        WritePeerNotice("Callback peer name not resolved: ", host);
        return;
    }
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) out.emplace_back(text);
    }
    freeaddrinfo(found);
}

} // namespace

bool IsConfiguredPeer(const std::string& address) {
    // An empty CentralAddress or interface address would otherwise equal an empty caller.
    if (address.empty()) return false;
    std::shared_lock lock(EngineLock);
    if (address == CentralAddress) return true;
    for (const auto& iface : IfTable)
        if (iface && iface->Address == address) return true;
    std::lock_guard resolved(resolvedLock);
    return std::find(resolvedAddresses.begin(), resolvedAddresses.end(), address) != resolvedAddresses.end();
}

void ResolveCallbackPeerHosts() {
    std::vector<std::string> names;
    {
        std::shared_lock lock(EngineLock);
        names.push_back(CentralAddress);
        for (const auto& iface : IfTable)
            if (iface) names.push_back(iface->Address);
    }
    // Built afresh, so a name that fails to resolve now loses the addresses it had before.
    std::vector<std::string> addresses;
    for (const std::string& name : names)
        if (!name.empty() && !IsDottedAddress(name)) AddAddressesOf(name, addresses);
    std::lock_guard resolved(resolvedLock);
    resolvedAddresses = std::move(addresses);
    // Outdates caller decisions made with the old list.
    NoteCallerRulesChanged();
}
