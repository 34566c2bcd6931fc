/*
 * Decides by dotted IPv4 text whether a caller is accepted. Hosts are turned into addresses when
 * they are allowed, so a check is a set lookup without name resolution. One mutex guards both sets
 * and the mode; the refusal count is atomic and read without it.
 */
#include "comm/PeerPolicy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace skervil {

bool PeerPolicy::isLoopback(std::string_view address) {
    in_addr parsed{};
    const std::string text(address);
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

void PeerPolicy::allow(const std::string& host) {
    if (host.empty()) return;
    in_addr parsed{};
    if (inet_pton(AF_INET, host.c_str(), &parsed) == 1) {
        std::lock_guard lock(mutex_);
        allowed_.insert(host);
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Resolved without the mutex, so a slow lookup does not hold up accepts(). A name that fails
    // adds nothing.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return;
    std::set<std::string> addresses;
    for (addrinfo* a = found; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) addresses.insert(text);
    }
    freeaddrinfo(found);
    std::lock_guard lock(mutex_);
    allowed_.insert(addresses.begin(), addresses.end());
}

void PeerPolicy::setExact(const std::set<std::string>& peers) {
    std::lock_guard lock(mutex_);
    exactMode_ = true;
    // allowed_ is left as it is and keeps growing through allow(); it counts again after
    // clearExact().
    exact_ = peers;
}

void PeerPolicy::clearExact() {
    std::lock_guard lock(mutex_);
    exactMode_ = false;
    exact_.clear();
}

bool PeerPolicy::accepts(const std::string& peer) {
    {
        std::lock_guard lock(mutex_);
        if (exactMode_) {
            if (exact_.count(peer)) return true;
        } else if ((acceptLoopback_ && isLoopback(peer)) || allowed_.count(peer)) {
            return true;
        }
    }
    refused_.fetch_add(1);
    return false;
}

} // namespace skervil
