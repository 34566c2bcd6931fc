#pragma once
// Which peers may call the callback server: loopback and every address the library
// was told to talk to (engine, central, gateways). Others are refused and counted.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace skervil {

class PeerPolicy {
public:
    // Whether loopback callers count as allowed (the library's use), or only as
    // what setExact lists (a stand-in for a foreign address).
    enum class Loopback { Accepted, Refused };
    explicit PeerPolicy(Loopback loopback = Loopback::Accepted) : acceptLoopback_(loopback == Loopback::Accepted) {}

    // Adds the host's IPv4 addresses (a dotted address as it is; a name as it resolves).
    void allow(const std::string& host);
    // peer: the caller's dotted IPv4 address. Counts a refusal.
    bool accepts(const std::string& peer);
    // From now on exactly these dotted addresses are accepted (loopback only when
    // listed; an empty list accepts nobody), until clearExact() returns to the
    // default of loopback and the allowed hosts.
    void setExact(const std::set<std::string>& peers);
    void clearExact();
    std::size_t refused() const { return refused_.load(); }

    static bool isLoopback(std::string_view address);

private:
    std::mutex mutex_;
    std::set<std::string> allowed_;
    bool exactMode_ = false;
    std::set<std::string> exact_;
    const bool acceptLoopback_;
    std::atomic<std::size_t> refused_{0};
};

} // namespace skervil
