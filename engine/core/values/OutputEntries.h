// Filling output-queue entries: what output building, QueueOutputValue and
// the scheduler's shutter steps share. The caller holds OutputQueue's busy
// flag.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Queues.h"
#include "engine/core/Records.h"

// A device address as an entry carries it: empty when it has 32 characters
// or more.
std::string_view EntryAddress(const std::string& address);

// True while one more entry fits (the last index is below capacity - 1).
bool OutputQueueHasRoom();
// Raises the last index and returns the new entry, reset: object index and
// source as given, send mode write, clients-only, no value, no text, no
// hardware fields. The caller checked the room.
TQueueEntry& AppendOutputEntry(int objectIndex, std::uint8_t source);
// Resets an entry in place as AppendOutputEntry does.
void PresetOutputEntry(TQueueEntry& entry, int objectIndex, std::uint8_t source);

// The device's hardware fields: AT=, address (ADO= when useOutputAddress and
// the device has one, else AD=), interface index, IP=, interface kind (SY=)
// and BT=; clients-only cleared.
void FillDeviceFields(TQueueEntry& entry, const TRtDevice& device, bool useOutputAddress);

// The entry's value text, reusing its buffer; no text at all with clear.
void SetEntryText(TQueueEntry& entry, std::string_view text);
void ClearEntryText(TQueueEntry& entry);

// Sets the datapoint name, cut to its 32 characters.
void SetEntryDatapoint(TQueueEntry& entry, std::string_view name);
