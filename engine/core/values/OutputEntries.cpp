/*
 * Builds output-queue entries in steps: check for room, append a preset entry, then fill in device
 * fields, text and datapoint. Entries are reused slots, so the preset has to reset the fields a
 * previous use may have left behind.
 */
#include "engine/core/values/OutputEntries.h"

// The result is a view into the given string, which must outlive it.
std::string_view EntryAddress(const std::string& address) {
    if (static_cast<int>(address.size()) > MaxAddressLength) return {};
    return address;
}

bool OutputQueueHasRoom() {
    // With a capacity of 10, a last index of 8 still leaves one place and 9 means full.
    return OutputQueue.LastIndex.load() < OutputQueue.Capacity() - 1;
}

void PresetOutputEntry(TQueueEntry& entry, int objectIndex, std::uint8_t source) {
    entry.InterfaceIndex = -1;
    entry.EntryKind = source;
    entry.SendMode = smWrite;
    entry.AtChar = 0;
    entry.Address.clear();
    entry.Datapoint.clear();
    entry.IpValue = 0;
    entry.Index = objectIndex;
    entry.OwnerDC = 0;
    entry.ClientsOnly = 1;
    entry.Value.Type = TRtValueType::None;
    entry.Value.ClearPayload();
    entry.Value.Text.reset();
    entry.InterfaceKind = 0;
    entry.Port = 0;
}

TQueueEntry& AppendOutputEntry(int objectIndex, std::uint8_t source) {
    // No bounds check happens here, so OutputQueueHasRoom must have been true under the same hold
    // of the busy flag. The last index is raised only after the slot is reset.
    const int next = OutputQueue.LastIndex.load() + 1;
    TQueueEntry& entry = OutputQueue.Entries[static_cast<std::size_t>(next)];
    PresetOutputEntry(entry, objectIndex, source);
    OutputQueue.LastIndex.store(next);
    return entry;
}

void FillDeviceFields(TQueueEntry& entry, const TRtDevice& device, bool useOutputAddress) {
    entry.ClientsOnly = 0;
    entry.AtChar = device.AT;
    const std::string& address =
        useOutputAddress && !device.OutputAddress.empty() ? device.OutputAddress : device.Address;
    entry.Address.assign(EntryAddress(address));
    entry.InterfaceIndex = device.InterfaceIndex;
    entry.IpValue = device.IP;
    entry.InterfaceKind = device.InterfaceKind;
    entry.Port = device.BT;
}

void SetEntryText(TQueueEntry& entry, std::string_view text) {
    if (entry.Value.Text)
        entry.Value.Text->assign(text);
    else
        entry.Value.Text.emplace(text);
}

void ClearEntryText(TQueueEntry& entry) {
    entry.Value.Text.reset();
}

void SetEntryDatapoint(TQueueEntry& entry, std::string_view name) {
    entry.Datapoint.assign(name.substr(0, MaxDatapointLength));
}
