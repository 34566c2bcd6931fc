// The engine cycle's input processing: draining InputQueue and turning each
// entry into changes of objects and variables.
//
// Kind 2 entries (device values) find their device by address and datapoint,
// are prepared by device family and written through the value setter; kind 3
// entries (device status) and kinds 5 and above (set requests) have their own
// handlers. Runs on the execution thread only.
#pragma once

#include "engine/core/Records.h"

struct TQueueEntry;

// Drains InputQueue once; skips the cycle when the queue is empty or busy.
void ProcessInputQueue();

// The device a value report belongs to (first match in DevTable order), after
// clearing the error bits of every device whose address it belongs to. byRule
// (when given) tells whether a match rule chose it rather than an equal
// datapoint alone.
TRtDevice* FindReportDevice(const TQueueEntry& entry, bool* byRule = nullptr);

// Handles one kind-2 entry: find the device, prepare, apply.
void HandleDeviceValue(TQueueEntry& entry);

// Writes a prepared, not handled report into its object (or, when the device's
// datapoint differs from the entry's, into the object's mirroring variables).
void ApplyPreparedValue(TQueueEntry& entry, TRtDevice& device, bool handled);
