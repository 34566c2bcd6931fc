#pragma once
// Datapoint polling: after a start or restart the engine reads the current
// state of the devices whose object asks for it (HC= bit 1) from the central
// and hands every answer to InputQueue like a device report. The polling
// pass runs on its own thread with a pause after each device; the start-up
// read runs once on the calling thread without pauses. Web devices (kind
// 10000, DI= 7000) are asked for their state through a device request job.
//
// The polling thread copies one device's fields at a time under EngineLock
// (shared) and calls the central with no lock held; it looks at PollStop
// between devices and after its pauses, which a stop ends at once. It is joined before the tables are
// freed (StopPollThread, the service StopPollingThread).

#include "engine/core/EngineServices.h"
#include "engine/core/RtValue.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// One datapoint read: interface index, address, interface kind, BT=,
// datapoint; type None when nothing was read. The engine's is rpcGetValue.
using TDatapointReader = std::function<TRtValue(int iface, const std::string& address, int kind, int bt,
                                                const std::string& datapoint)>;

struct TPollSettings {
    TDatapointReader Read;
    int PauseMs = 2000;      // after each polled central device
    int LargePauseMs = 3000; // the same in projects of more than 300 devices
};
// The engine's: rpcGetValue and the pauses above.
TPollSettings DefaultPollSettings();

// Ends a running pass (PollStop, and its pause is woken) and starts a new
// polling thread. Returns 1.
int startPollThread();
// Reads the polled datapoints once on the calling thread; sends the FHT
// report requests.
void readAllDatapointsOnce();
// The start-up reads, before the registration at the central: as
// readAllDatapointsOnce, but once the reads have taken kFirstReadsBudget (a
// slow or silent central) the rest waits for readDeferredDatapoints, so the
// registration waits at most for that and one read's limit.
inline constexpr std::chrono::milliseconds kFirstReadsBudget{1000};
void readFirstDatapoints();
// The start-up reads readFirstDatapoints left (after the registration), on
// the device-call thread: one device at a time, each posting the rest behind
// what waits by then (value calls made meanwhile go first); the FHT report
// requests after the last. Nothing when none were left.
void readDeferredDatapoints();
// A device of the tables of one generation.
struct TDeviceRef {
    int Index = -1;
    unsigned Generation = 0;
};
// The reads after a new registration on one port (interfaceIndex -1: the
// default central; port: the standard port 2000, 2001 or 2010, whose round
// also takes the devices of no central port): the polled datapoints of that
// port's devices, on the calling thread. A device whose address and
// datapoint skip names is not read; the skipped ones are returned.
using TSkipRead = std::function<bool(const std::string& address, const std::string& datapoint)>;
std::vector<TDeviceRef> readPortDatapoints(int interfaceIndex, int port, const TSkipRead& skip);
// Reads these devices' polled datapoints (those of the tables still loaded),
// skipping as readPortDatapoints does; the skipped ones are returned.
std::vector<TDeviceRef> readDevicesAt(const std::vector<TDeviceRef>& devices, const TSkipRead& skip);
// Sets PollStop and joins a polling thread; returns at once when none runs.
void StopPollThread();
// A pass is running.
bool PollThreadRunning();

// The settings the reads and the polling thread read with (set while no
// polling thread runs). The engine's polling services (EngineServices.h) are
// startPollThread, readFirstDatapoints, readDeferredDatapoints and StopPollThread.
void SetPollSettings(TPollSettings settings = DefaultPollSettings());
