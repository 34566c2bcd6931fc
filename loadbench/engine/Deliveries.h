#pragma once
// Which values reached a receiver. Values count up per device, so a value
// that did not arrive while a later one of the same device did was merged
// into that later one; a value with no later one at the receiver is lost.

#include <cstddef>
#include <map>
#include <vector>

namespace loadrun {

// Per device, values in the order they were sent or arrived.
using DeviceValues = std::map<int, std::vector<int>>;

struct Deliveries {
    std::size_t asSent = 0;      // arrived as itself
    std::size_t merged = 0;      // did not arrive, a later value of its device did
    std::size_t lost = 0;        // neither it nor a later value of its device arrived
    std::size_t lastMissing = 0; // devices whose last sent value did not arrive
};

// sent: ascending values per device; arrived: what the receiver got, in order.
Deliveries CountDeliveries(const DeviceValues& sent, const DeviceValues& arrived);

// Arrivals of an older value after a newer one of the same device.
std::size_t OutOfOrder(const DeviceValues& arrived);

} // namespace loadrun
