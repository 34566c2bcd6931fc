/*
 * Compares the values sent to each device with those that arrived, sorting every sent value into
 * one of three outcomes, and separately counts arrivals that came too late.
 */
#include "loadbench/engine/Deliveries.h"

#include <algorithm>
#include <set>

namespace loadrun {

Deliveries CountDeliveries(const DeviceValues& sent, const DeviceValues& arrived) {
    Deliveries d;
    static const std::vector<int> none;
    for (const auto& [device, values] : sent) {
        if (values.empty()) continue;
        const auto found = arrived.find(device);
        const std::vector<int>& got = found == arrived.end() ? none : found->second;
        const std::set<int> gotSet(got.begin(), got.end());
        const bool anyArrived = !gotSet.empty();
        const int highest = anyArrived ? *gotSet.rbegin() : 0;
        for (int value : values) {
            // Sent 1, 2, 3, 5 and arrived 1, 3: 1 and 3 are as sent, 2 is merged, 5 is lost.
            if (gotSet.count(value) != 0)
                ++d.asSent;
            else if (anyArrived && highest > value)
                ++d.merged;
            else
                ++d.lost;
        }
        d.lastMissing += gotSet.count(values.back()) == 0;
    }
    return d;
}

std::size_t OutOfOrder(const DeviceValues& arrived) {
    std::size_t count = 0;
    for (const auto& entry : arrived) {
        const std::vector<int>& values = entry.second;
        // Compares with the newest value so far, not the previous one: 1, 3, 2, 2 counts two.
        // Equal values are not counted.
        for (std::size_t i = 1, newest = 0; i < values.size(); ++i) {
            if (values[i] < values[newest])
                ++count;
            else
                newest = i;
        }
    }
    return count;
}

} // namespace loadrun
