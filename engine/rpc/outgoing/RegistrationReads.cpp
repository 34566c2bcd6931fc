#include "engine/rpc/outgoing/RegistrationReads.h"

#include "engine/rpc/outgoing/DatapointPolling.h"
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

// After held calls went out: the owed devices whose call is no longer held.
void ReadOwedDevices() {
    std::vector<TDeviceRef>& owed = OwedReads();
    if (owed.empty()) return;
    owed = readDevicesAt(std::exchange(owed, {}), HeldFor);
}

} // namespace

void ReadPortAfterRegistration(int interfaceIndex, int port) {
    SetAfterHeldCalls(ReadOwedDevices);
    SendHeldCalls();
    std::vector<TDeviceRef>& owed = OwedReads();
    for (const TDeviceRef& device : readPortDatapoints(interfaceIndex, port, HeldFor))
        if (std::none_of(owed.begin(), owed.end(), [&](const TDeviceRef& d) {
                return d.Index == device.Index && d.Generation == device.Generation;
            }))
            owed.push_back(device);
}
