// The communication library's calls as work for a worker: each holds the
// library's entry and copies of its arguments, and returns the entry's result
// when run (TPeerService::callAside, or a window's own wrapper of it). Empty
// while the library is not open. The windows take their calls from here: only
// this floor reaches the library.
#pragma once

#include "comm/Skervil.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quintor {

class TPeerService;

using LibraryCall = std::function<int()>;
// A call's result when it failed (no answer in time, unreadable reply) or was not made.
inline constexpr int kLibraryCallFailed = SKERVIL_FAILED;
// A call's result when no connection was made (refused, no route): nothing was sent.
inline constexpr int kLibraryCallNotReached = SKERVIL_NOT_REACHED;
// A call's result when the peer answered with a fault or refused, or nothing went out.
inline constexpr int kLibraryCallRefused = SKERVIL_REFUSED;
// A reply buffer the call and the caller share: a call given up at its deadline may still write.
using ReplyBuffer = std::shared_ptr<std::vector<char>>;

// The engine's command call (code 10: its version) with its text reply into buffer.
LibraryCall EngineCommandCall(TPeerService& peers, ReplyBuffer buffer, int code, const std::string& address,
                              int port);
// A command ("IFCOUNT", "ALIVE") to an interface program or gateway at address:port.
LibraryCall CommandCall(TPeerService& peers, const std::string& command, const std::string& address,
                        int port);
// The value key of a device into buffer.
LibraryCall GetValueCall(TPeerService& peers, ReplyBuffer buffer, const std::string& device,
                         const std::string& key, const std::string& address, int port);
// Sets the value key of a device.
LibraryCall SetValueCall(TPeerService& peers, const std::string& device, const std::string& key,
                         const std::string& value, int mode, const std::string& address, int port);
// The central's serial number into buffer.
LibraryCall ReadSerialNumberCall(TPeerService& peers, ReplyBuffer buffer, const std::string& address,
                                 int port);
// The central's device list into buffer.
LibraryCall DeviceListCall(TPeerService& peers, ReplyBuffer buffer, const std::string& address, int port);
// Tells the EnOcean gateway at target where to send its telegrams.
LibraryCall EnoGatewayConfigCall(TPeerService& peers, const std::string& target, const std::string& own,
                                 int mode);

} // namespace quintor
