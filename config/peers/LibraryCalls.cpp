/*
 * Binds calls into the communication library as functions without parameters that a worker can run
 * later. Each builder looks up its library entry at once and returns an empty function when that
 * entry is missing, so a caller must test the result before running it. Otherwise the returned
 * lambda holds its strings by value and a reply buffer by shared pointer, which keeps both alive
 * even if the caller has given up waiting. The c_str() pointers are taken inside the lambda, from
 * its own copies.
 */
#include "config/peers/LibraryCalls.h"

#include "config/peers/PeerService.h"

#include <algorithm>

namespace quintor {

// The core's library, which only the peer floor reaches.
struct LibraryEntries {
    static SkervilLibrary& of(TPeerService& peers) { return peers.library(); }
};

LibraryCall EngineCommandCall(TPeerService& peers, ReplyBuffer buffer, int code, const std::string& address,
                              int port) {
    const auto entry = LibraryEntries::of(peers).ComDravix;
    if (!entry || !buffer || buffer->empty()) return {};
    return [entry, buffer, code, address, port] {
        return entry(buffer->data(), code, static_cast<int>(buffer->size()), address.c_str(), port);
    };
}

LibraryCall CommandCall(TPeerService& peers, const std::string& command, const std::string& address,
                        int port) {
    const auto entry = LibraryEntries::of(peers).Command;
    if (!entry) return {};
    return [entry, command, address, port] { return entry(command.c_str(), address.c_str(), port); };
}

LibraryCall GetValueCall(TPeerService& peers, ReplyBuffer buffer, const std::string& device,
                         const std::string& key, const std::string& address, int port) {
    const auto entry = LibraryEntries::of(peers).GetValue;
    // An empty buffer has to be ruled out before size() - 1 below, which would wrap around at
    // zero.
    if (!entry || !buffer || buffer->empty()) return {};
    // The device goes in the buffer, the reply comes back in it.
    const std::string name = device.substr(0, buffer->size() - 1);
    // Zeroing removes an older reply and ends the name: with 8 bytes, a 12-character device keeps
    // its first 7 characters and the last byte stays zero. This happens when the call is built, so
    // the buffer must stay untouched until the call runs, and a second run needs a newly built
    // call.
    std::fill(buffer->begin(), buffer->end(), '\0');
    std::copy(name.begin(), name.end(), buffer->begin());
    return [entry, buffer, key, address, port] {
        return entry(buffer->data(), key.c_str(), address.c_str(), port);
    };
}

LibraryCall SetValueCall(TPeerService& peers, const std::string& device, const std::string& key,
                         const std::string& value, int mode, const std::string& address, int port) {
    const auto entry = LibraryEntries::of(peers).SetValue;
    if (!entry) return {};
    return [entry, device, key, value, mode, address, port] {
        return entry(device.c_str(), key.c_str(), value.c_str(), mode, address.c_str(), port);
    };
}

LibraryCall ReadSerialNumberCall(TPeerService& peers, ReplyBuffer buffer, const std::string& address,
                                 int port) {
    const auto entry = LibraryEntries::of(peers).ReadSerialNumber;
    if (!entry || !buffer) return {};
    return [entry, buffer, address, port] { return entry(0, buffer->data(), address.c_str(), port); };
}

LibraryCall DeviceListCall(TPeerService& peers, ReplyBuffer buffer, const std::string& address, int port) {
    const auto entry = LibraryEntries::of(peers).DeviceList;
    if (!entry || !buffer) return {};
    return [entry, buffer, address, port] {
        // A result above 0 is the size the list needs, so the caller then builds a new call with a
        // larger buffer.
        return entry(buffer->data(), static_cast<int>(buffer->size()), 0, address.c_str(), port);
    };
}

LibraryCall EnoGatewayConfigCall(TPeerService& peers, const std::string& target, const std::string& own,
                                 int mode) {
    const auto entry = LibraryEntries::of(peers).EnoGatewayConfig;
    if (!entry) return {};
    return [entry, target, own, mode] { return entry(target.c_str(), own.c_str(), mode); };
}

} // namespace quintor
