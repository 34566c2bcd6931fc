/*
 * Feeds device reports, status changes and set requests into the input queue and maintains the
 * status bits of devices. The Put functions hand AppendEntry a callback that fills the entry, and
 * BeginAppend reserves a slot under the queue's busy flag. SetDeviceEventBits and
 * ClearDeviceStatusBits bypass the queue and change device records directly.
 */
#include "engine/core/devices/DeviceEvents.h"

#include "common/DeviceCodes.h"

#include <algorithm>
#include <limits>

#include "engine/core/EngineFlags.h"
#include "engine/core/Tables.h"

namespace {

// Base of an address: cut at the first ':' found at position 1 or later.
std::string_view AddressBase(std::string_view address) {
    // A leading colon does not count: "ABC:1" gives "ABC", while ":1" comes back whole.
    const std::size_t colon = address.size() > 1 ? address.find(':', 1) : std::string_view::npos;
    return colon == std::string_view::npos ? address : address.substr(0, colon);
}

// The part of a text that fits a fixed entry field.
std::string_view CutField(std::string_view text, int maxLength) {
    return text.substr(0, std::min(text.size(), static_cast<std::size_t>(maxLength)));
}

} // namespace

TQueueEntry* BeginAppend(TEntryQueue& queue, const TQueueRetry& retry) {
    // LastIndex is the last used slot, so a queue with a capacity of 10 has room only while it is
    // below 9.
    if (!queue.TakeBusyWithin(retry.Checks, retry.PauseMs,
                              [&] { return queue.LastIndex.load() < queue.Capacity() - 1; }))
        return nullptr;
    const int last = queue.LastIndex.load() + 1;
    // The slot counts as used before it is filled, so the busy flag, which is not released here,
    // must stay held until the entry is complete.
    queue.LastIndex.store(last);
    return &queue.Entries[static_cast<std::size_t>(last)];
}

bool PutDeviceValueEvent(std::string_view address, std::string_view datapoint, TRtValue value, int port,
                         int interfaceKind) {
    if (address.empty() || datapoint == "CONNECTED") return false;
    return AppendEntry(InputQueue, kDeviceEventRetry, [&](TQueueEntry& e) {
        e.EntryKind = qkDeviceValue;
        // A device report is identified by its address, not by an object index.
        e.Index = -1;
        e.Value = std::move(value);
        e.Datapoint.assign(CutField(datapoint, MaxDatapointLength));
        e.Address.assign(CutField(address, MaxAddressLength));
        e.InterfaceKind = interfaceKind;
        e.Port = port;
    });
}

bool PutDeviceStatusEvent(int interfaceKind, std::string_view address, int bits, int port) {
    if (interfaceKind == IfKind::Central) {
        const std::string_view base = AddressBase(address);
        if (base.size() == address.size()) return false; // no ':' at position 1 or later
        address = base;
    }
    return AppendEntry(InputQueue, kDeviceEventRetry, [&](TQueueEntry& e) {
        e.EntryKind = qkDeviceStatus;
        // In this kind of entry Index carries the status bits.
        e.Index = bits;
        e.Address.assign(CutField(address, MaxAddressLength));
        e.InterfaceKind = interfaceKind;
        e.Port = port;
    });
}

bool PutSetRequest(std::uint8_t kind, int objectIndex, std::string_view datapoint, TRtValue value,
                   const TQueueRetry& retry) {
    return AppendEntry(InputQueue, retry, [&](TQueueEntry& e) {
        e.EntryKind = kind;
        e.Index = objectIndex;
        e.Value = std::move(value);
        e.Datapoint.assign(CutField(datapoint, MaxDatapointLength));
    });
}

void SetDeviceEventBits(int objectIndex, int bits) {
    const TRtObject* object = ObjectAt(objectIndex);
    if (object == nullptr || object->Device == nullptr) return;
    // The bits are set before the changed flag, so a reader that sees the flag also finds the new
    // bits.
    object->Device->StatusBits.fetch_or(static_cast<std::uint8_t>(bits));
    object->Device->StatusChanged.store(1);
}

void ClearDeviceStatusBits(std::string_view address, int bits) {
    if (!address.empty()) {
        const std::string_view base = AddressBase(address);
        const auto mask = static_cast<std::uint8_t>(bits);
        for (const auto& device : DevTable) {
            if (device == nullptr || device->Address.empty() || AddressBase(device->Address) != base)
                continue;
            // Only a device with all the given bits set is touched: with bits 3, a device holding
            // 1 keeps it and is not marked.
            if ((device->StatusBits.load() & mask) != mask) continue;
            device->StatusBits.fetch_and(static_cast<std::uint8_t>(~mask));
            device->StatusChanged.store(1);
        }
    }
    // Set even when the address is empty or no device matched.
    DeviceStatusChanged.store(true);
}

void ReleaseLargeText(TQueueEntry& entry) {
    if (entry.Value.Text && entry.Value.Text->size() >= 17) entry.Value.Text.reset();
}

void PutStatusEntryDuringDrain(int interfaceKind, std::string_view address, int bits, int port) {
    // The caller must hold the busy flag. It is released because the append takes the same flag,
    // and taken again before returning. Other writers may append in between, so a LastIndex read
    // earlier may be out of date.
    InputQueue.ReleaseBusy();
    PutDeviceStatusEvent(interfaceKind, address, bits, port);
    // Writers hold the flag for one entry; each wait ends at their release.
    while (!InputQueue.TakeBusyWithin(std::numeric_limits<int>::max(), 1, [] { return true; })) {
    }
}
