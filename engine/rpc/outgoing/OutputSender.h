#pragma once
// The output sender: takes the pending output entries out of OutputQueue
// under its busy flag, releases the flag and then sends. Entries for the
// hardware go to the device-call thread, so a device that does not answer
// holds up neither the main loop nor the client pushes; the clients get the
// entries from the calling thread.

#include "common/xmlrpc/XmlRpcValue.h"
#include "engine/core/Queues.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The service RunOutputSender (EngineServices.h).
void sendOutputQueue();

// One entry for the hardware by its interface kind and send mode (runs on
// the device-call thread).
void SendEntryToHardware(TQueueEntry entry);

// The device-call thread: started on the first entry, ended (after sending
// what waits, for at most a few seconds) by StopDeviceCallThread.
void PostHardwareEntries(std::vector<TQueueEntry> entries);
// Runs work on the device-call thread behind the entries and work queued before.
void PostDeviceCallWork(std::function<void()> work);

// Value calls whose peer did not answer are held (HeldDeviceCalls.h) and sent
// when it answers again; the main loop asks for a retry every 2 s while some
// are held.
void RetryHeldDeviceCalls();
// On the device-call thread only: sends the held calls (in their order, up to
// the first not answered); a call to the device at address for datapoint is
// held; after runs each time held calls went out or were given up.
void SendHeldCalls();
bool HoldsHeldCall(const std::string& address, const std::string& datapoint);
void SetAfterHeldCalls(void (*after)());
// Any thread (the served "event"): the central reported value for address
// and name; kept while a call for them is held, so its delivery can say
// when it overwrote a different value.
void NoteCentralReport(const std::string& address, const std::string& name, const XmlRpc::XmlRpcValue& value);
// At most once a minute, one system-log line counting merged, dropped and
// given-up device calls.
void WriteDeviceCallCounts();
// In a quit (peer calls given up): waits a moment for the device-call thread
// to drop what waits, then writes one line, "n device calls dropped by the
// quit" (the waiting and held calls, and one the quit cut short), when any were.
void WriteDeviceCallsDroppedByQuit();
void StopDeviceCallThread();
