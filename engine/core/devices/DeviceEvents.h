// Writers of InputQueue and the device status bits.
//
// Every writer appends under the queue's busy flag: one atomic test-and-set;
// a writer that finds the flag taken or the queue full pauses and checks
// again, up to its bound, and then gives up; a pause ends early when the
// flag is released after a change (TBusyFlag). The flag is never held across a
// pause. Addresses longer than 31 and datapoints longer than 32 characters
// are cut to the entry's fields.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Queues.h"
#include "engine/core/ExecutionWake.h"

// Checks of one append and the pause between two checks.
struct TQueueRetry {
    int Checks;
    int PauseMs;
};
inline constexpr TQueueRetry kDeviceEventRetry{101, 10}; // reports: dropped after about 1 s
inline constexpr TQueueRetry kSetRequestRetry{101, 50};  // RPC set requests: about 5 s

// A device value report (kind 2). Nothing for an empty address or the
// datapoint "CONNECTED"; dropped silently when the queue stays busy or full.
// Returns true when queued.
bool PutDeviceValueEvent(std::string_view address, std::string_view datapoint, TRtValue value, int port,
                         int interfaceKind);

// A device status report (kind 3) with the status bits. For interface kind
// 6000 the address is cut before its first ':' at position 1 or later; an
// address without one puts nothing. Returns true when queued.
bool PutDeviceStatusEvent(int interfaceKind, std::string_view address, int bits, int port);
// Puts a status entry while the drain holds the queue: releases the busy flag
// around the append and takes it back.
void PutStatusEntryDuringDrain(int interfaceKind, std::string_view address, int bits, int port);

// A set request (kind 5, 6 or a client slot 11 to 18) for an object. Returns
// false when the queue stayed busy or full; the RPC method then answers -1.
bool PutSetRequest(std::uint8_t kind, int objectIndex, std::string_view datapoint, TRtValue value,
                   const TQueueRetry& retry = kSetRequestRetry);

// ORs bits into the status of the object's device and marks it changed;
// nothing when the object has no device.
void SetDeviceEventBits(int objectIndex, int bits);

// Clears bits in every device whose address has the same base (the part
// before the first ':' at position 1 or later) and that has all of them set;
// sets DeviceStatusChanged in every case. Nothing for an empty address.
void ClearDeviceStatusBits(std::string_view address, int bits);

// After an entry was handled: a text of 17 characters or more is released;
// a shorter one stays with the entry, whose next writer reuses its buffer.
void ReleaseLargeText(TQueueEntry& entry);

// Takes the queue's busy flag for one append: bounded checks with pauses.
// Returns null when it gave up; otherwise the entry at the new last index,
// which the caller fills before it releases the flag.
TQueueEntry* BeginAppend(TEntryQueue& queue, const TQueueRetry& retry);

// One append: fill(entry) runs while the busy flag is held; then the
// execution thread is woken.
template <typename Fill> bool AppendEntry(TEntryQueue& queue, const TQueueRetry& retry, Fill&& fill) {
    TQueueEntry* slot = BeginAppend(queue, retry);
    if (slot == nullptr) return false;
    fill(*slot);
    queue.ReleaseBusy();
    WakeExecutionThread();
    return true;
}
