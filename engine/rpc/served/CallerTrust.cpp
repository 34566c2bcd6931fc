#include "engine/rpc/served/CallerTrust.h"

#include "common/Ipv4Networks.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ifaddrs.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <utility>
#include <vector>

namespace {

std::atomic<TSignedOnCheck> signedOnCheck{nullptr};
alignas(64) std::atomic<std::uint64_t> rulesChanges{0}; // read by every request's door

std::mutex networksLock;
std::vector<TIpv4Network> trustedNetworks; // guarded by networksLock

std::mutex ownLock;
std::vector<std::string> ownAddresses;         // guarded by ownLock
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
    std::lock_guard lock(networksLock);
    return InIpv4Networks(address, trustedNetworks);
}

bool IsLocalOrTrusted(const std::string& address) {
    return IsLocalAddress(address) || InTrustedNetwork(address);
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
    if (!ownFixed && read != ownAddresses) {
        ownAddresses = std::move(read);
        NoteCallerRulesChanged();
    }
    return AmongOwn(address);
}

void SetOwnAddressesForTest(const std::vector<std::string>& addresses) {
    std::lock_guard lock(ownLock);
    ownFixed = !addresses.empty();
    ownAddresses = addresses;
    ownRead = {};
    NoteCallerRulesChanged();
}

bool IsLoopbackAddress(std::string_view address) {
    const std::optional<std::uint32_t> parsed = ReadIpv4(std::string(address));
    return parsed && (*parsed >> 24) == 127;
}

void SetSignedOnCheck(TSignedOnCheck check) {
    signedOnCheck.store(check);
    NoteCallerRulesChanged();
}

bool SetTrustedNetworks(std::string_view list) {
    std::vector<TIpv4Network> networks;
    const bool allRead = ReadIpv4Networks(list, networks);
    std::lock_guard lock(networksLock);
    trustedNetworks = std::move(networks);
    NoteCallerRulesChanged();
    return allRead;
}

TClientTrust SignedOnTrustAt(const std::string& address) {
    const TSignedOnCheck check = signedOnCheck.load();
    return check == nullptr || address.empty() ? TClientTrust::None : check(address);
}

void NoteCallerRulesChanged() {
    rulesChanges.fetch_add(1, std::memory_order_release);
}

std::uint64_t CallerRulesChanges() {
    return rulesChanges.load(std::memory_order_acquire);
}
