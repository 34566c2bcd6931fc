#include "engine/rpc/outgoing/RegistrationReads.h"

#include "engine/core/EngineFlags.h"
#include "engine/rpc/outgoing/DatapointPolling.h"
#include "engine/rpc/outgoing/OutgoingCall.h"
#include "engine/rpc/outgoing/OutputSender.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Devices whose read waits for their held call (device-call thread only).
std::vector<TDeviceRef>& OwedReads() {
    static std::vector<TDeviceRef> owed;
    return owed;
}

bool HeldFor(const std::string& address, const std::string& datapoint) {
    return HoldsHeldCall(address, datapoint);
}

void Owe(const TDeviceRef& device) {
    std::vector<TDeviceRef>& owed = OwedReads();
    if (std::none_of(owed.begin(), owed.end(), [&](const TDeviceRef& d) {
            return d.Index == device.Index && d.Generation == device.Generation;
        }))
        owed.push_back(device);
}

// After held calls went out: the owed devices whose call is no longer held.
void ReadOwedDevices() {
    std::vector<TDeviceRef>& owed = OwedReads();
    if (owed.empty()) return;
    owed = readDevicesAt(std::exchange(owed, {}), HeldFor);
}

// Reads the first device, and posts the reads of the rest behind what waits
// for the device-call thread by then: value calls made meanwhile go out
// beside the reads, not behind all of them. A quit ends the round.
void ReadInTurn(std::vector<TDeviceRef> devices) {
    if (devices.empty() || QuitRequested.load() || PeerCallsGivenUp()) return;
    const TDeviceRef first = devices.front();
    devices.erase(devices.begin());
    for (const TDeviceRef& device : readDevicesAt({first}, HeldFor))
        Owe(device);
    if (!devices.empty())
        PostDeviceCallWork([rest = std::move(devices)]() mutable { ReadInTurn(std::move(rest)); });
}

} // namespace

void ReadPortAfterRegistration(int interfaceIndex, int port) {
    SetAfterHeldCalls(ReadOwedDevices);
    SendHeldCalls();
    // Every polled device of the port, none read yet.
    ReadInTurn(readPortDatapoints(interfaceIndex, port,
                                  [](const std::string&, const std::string&) { return true; }));
}
