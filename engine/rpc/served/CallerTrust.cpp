#include "engine/rpc/served/CallerTrust.h"

#include "common/NumberText.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/core/logs/CallerLines.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

std::atomic<TSignedOnCheck> signedOnCheck{nullptr};

struct TNetwork {
    std::uint32_t Address = 0;
    std::uint32_t Mask = 0;
};
std::mutex networksLock;
std::vector<TNetwork> trustedNetworks; // guarded by networksLock

std::optional<std::uint32_t> ReadIpv4(const std::string& text) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return std::nullopt;
    return ntohl(parsed.s_addr);
}

std::optional<TNetwork> ReadNetwork(std::string entry) {
    while (!entry.empty() && entry.front() == ' ') entry.erase(0, 1);
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    int prefix = 32;
    const size_t slash = entry.find('/');
    if (slash != std::string::npos) {
        bool ok = false;
        prefix = CStrToIntOk(std::string_view(entry).substr(slash + 1), ok);
        if (!ok || prefix < 0 || prefix > 32) return std::nullopt;
        entry.resize(slash);
    }
    const std::optional<std::uint32_t> address = ReadIpv4(entry);
    if (!address) return std::nullopt;
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    return TNetwork{*address & mask, mask};
}

std::mutex ownLock;
std::vector<std::string> ownAddresses;      // guarded by ownLock
std::chrono::steady_clock::time_point ownRead; // guarded by ownLock
bool ownFixed = false;                         // guarded by ownLock

std::vector<std::string> ReadOwnAddresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) out.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

bool AmongOwn(const std::string& address) {
    return std::find(ownAddresses.begin(), ownAddresses.end(), address) != ownAddresses.end();
}

} // namespace

bool InTrustedNetwork(const std::string& address) {
    const std::optional<std::uint32_t> parsed = ReadIpv4(address);
    if (!parsed) return false;
    std::lock_guard lock(networksLock);
    for (const TNetwork& net : trustedNetworks)
        if ((*parsed & net.Mask) == net.Address) return true;
    return false;
}

bool IsLocalAddress(const std::string& address) {
    if (address == "127.0.0.1") return true;
    if (!ReadIpv4(address)) return false;
    {
        std::lock_guard lock(ownLock);
        if (AmongOwn(address)) return true;
        const auto now = std::chrono::steady_clock::now();
        if (ownFixed || now - ownRead < std::chrono::seconds(1)) return false;
        ownRead = now;
    }
    std::vector<std::string> read = ReadOwnAddresses(); // no lock held while the system answers
    std::lock_guard lock(ownLock);
    if (!ownFixed) ownAddresses = std::move(read);
    return AmongOwn(address);
}

void SetOwnAddressesForTest(const std::vector<std::string>& addresses) {
    std::lock_guard lock(ownLock);
    ownFixed = !addresses.empty();
    ownAddresses = addresses;
    ownRead = {};
}

bool IsLoopbackAddress(std::string_view address) {
    const std::optional<std::uint32_t> parsed = ReadIpv4(std::string(address));
    return parsed && (*parsed >> 24) == 127;
}

void SetSignedOnCheck(TSignedOnCheck check) {
    signedOnCheck.store(check);
}

bool SetTrustedNetworks(std::string_view list) {
    std::vector<TNetwork> networks;
    bool allRead = true;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string entry(list.substr(start, comma - start));
        if (entry.find_first_not_of(' ') != std::string::npos) {
            if (const auto net = ReadNetwork(entry))
                networks.push_back(*net);
            else
                allRead = false;
        }
        start = comma + 1;
    }
    std::lock_guard lock(networksLock);
    trustedNetworks = std::move(networks);
    return allRead;
}

bool IsTrustedPeer(const std::string& address) {
    if (IsLocalAddress(address)) return true;
    const TSignedOnCheck check = signedOnCheck.load();
    if (check == nullptr || address.empty()) return false;
    switch (check(address)) {
    case TClientTrust::UserChecked:
        return true;
    case TClientTrust::SignedOnWithoutUsers:
        return InTrustedNetwork(address);
    case TClientTrust::UserLimited:
    case TClientTrust::None:
        break;
    }
    return false;
}

bool CallerIsTrusted(const XmlRpc::XmlRpcServerMethod& method) {
    if (method.server() == nullptr) return false;
    const std::string address = method.server()->currentPeerAddress();
    if (IsTrustedPeer(address)) return true;
    static TCallerLines refusals("Untrusted callers");
    refusals.Write(1, "Error - Untrusted caller refused: " + method.name() + " from ", address);
    return false;
}
