// The engine cycle's input processing: draining InputQueue and turning each
// entry into changes of objects and variables.
//
// Kind 2 entries (device values) find their device by address and datapoint,
// are prepared by device family and written through the value setter; kind 3
// entries (device status) and kinds 5 and above (set requests) have their own
// handlers. Runs on the execution thread only.
#pragma once

#include <string_view>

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

// Preparation of a report of a device on the central (interface kind 6000).
// Returns true when the report was handled completely.
bool PrepareCentralReport(TQueueEntry& entry, TRtDevice& device);

// Preparation of reports of the other interface kinds (FHZ, EnOcean, 11000);
// byRule as FindReportDevice gives it. Returns true when the report was
// handled completely.
bool PrepareOtherReport(TQueueEntry& entry, TRtDevice& device, bool byRule);

// Writes a prepared, not handled report into its object (or, when the device's
// datapoint differs from the entry's, into the object's mirroring variables).
void ApplyPreparedValue(TQueueEntry& entry, TRtDevice& device, bool handled);

// A kind-3 entry: sets the status bits of the devices of the reported address.
void HandleDeviceStatusEntry(TQueueEntry& entry);

// A set request (kind 5 and above) for the object at entry.Index.
void HandleSetRequest(TQueueEntry& entry);

// A set request for a room thermostat (DC= 10001 to 10069 but 10020) with a
// device: the set point is kept in its record and, unless a manual set point
// at the device holds back a source-5 request, applied to the object.
void HandleThermostatRequest(TQueueEntry& entry, TRtObject& object);
// A set request for an FHT radiator thermostat (DC= 10020): a set point, or a
// client's "set point%mode%K offer".
void HandleFhtRequest(TQueueEntry& entry, TRtObject& object);

// The '%'-separated parts of a composite value (colour lamps, dimmers) into
// the object's value variable and its SV= variables, with source and origin k.
// Returns false when the device code has no composite form.
bool ApplyCompositeValue(TRtObject& object, const TRtValue& value, std::uint8_t k);

// Puts a status entry while the drain holds the queue: releases the busy flag
// around the append and takes it back.
void PutStatusEntryDuringDrain(int interfaceKind, std::string_view address, int bits, int port);
