// The steps of output building for one changed object (OutputBuilding.h).
// All run on the execution thread with ValueLock and OutputQueue's busy
// flag held, on an entry the walk appended for the object.
#pragma once

#include <cstdint>

#include "engine/core/Queues.h"
#include "engine/core/Records.h"

struct TRowResult {
    TQueueEntry* Entry = nullptr; // the entry that the FHZ and hardware steps act on
    bool DatapointSet = false;    // the row named the datapoint
    bool Handled = false;         // the entries are complete; the hardware step is skipped
};

// The payload row of the object's device code (DC=).
TRowResult FillPayloadRow(TRtObject& object, TQueueEntry& entry, std::uint8_t source);
// Blind steps and FS20 timers on an FHZ interface (SY= 2000).
void ApplyFhzRows(TRtObject& object, TRowResult& row);
// The hardware fields and the conversion of the value by interface kind.
void FillHardwareFields(TRtObject& object, TRowResult& row);
// Read requests, stop and FHT settings that follow a change for a device.
void AppendFollowUpEntries(TRtObject& object);

