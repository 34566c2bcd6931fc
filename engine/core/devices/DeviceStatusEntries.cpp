// Device status entries (kind 3): the reported bits reach the devices of the
// reported address. Sabotage (bit 8) is never stored in the status bits.
#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/devices/DeviceMessages.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Tables.h"

namespace {

// The device's address in the form the report uses: central devices (6000)
// without their channel (cut at the first ':' from position 8), FHZ devices
// (2000) without their family prefix (up to the first ':' from position 1).
std::string_view ComparisonAddress(std::string_view address, int interfaceKind) {
    if (interfaceKind == 6000 && address.size() > 8) {
        const std::size_t colon = address.find(':', 8);
        if (colon != std::string_view::npos) return address.substr(0, colon);
    } else if (interfaceKind == 2000 && address.size() > 1) {
        const std::size_t colon = address.find(':', 1);
        if (colon != std::string_view::npos) return address.substr(colon + 1);
    }
    return address;
}

} // namespace

void HandleDeviceStatusEntry(TQueueEntry& entry) {
    DeviceStatusChanged.store(true);
    const std::string_view reported = entry.Address;
    for (const auto& device : DevTable) {
        if (device == nullptr || device->Address.empty()) continue;
        if (ComparisonAddress(device->Address, entry.InterfaceKind) != reported) continue;
        if (entry.Index == dsSabotage) continue;
        device->StatusBits.fetch_or(static_cast<std::uint8_t>(entry.Index & 0xFF));
        device->StatusChanged.store(1);
    }
    DeviceStatusChanged.store(true);
}
