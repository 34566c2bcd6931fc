/*
 * Empties the output queue and sends its entries two ways: to the devices over the device-call
 * thread, and to the active visualisation clients from the calling thread. sendOutputQueue keeps
 * the queue busy only while it copies, so neither a device call nor a client push holds up whoever
 * fills it. A read request takes the same way to the device, but its answer comes back as a device
 * event.
 */
#include "engine/rpc/OutputSender.h"
#include "engine/core/devices/DeviceCodes.h"

#include "common/SenderThread.h"
#include "engine/core/EngineSteps.h"
#include "engine/core/Tables.h"
#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/rpc/ClientPushes.h"
#include "engine/rpc/DeviceCalls.h"
#include "engine/rpc/DeviceHttp.h"

#include <chrono>
#include <mutex>
#include <shared_mutex>

namespace {

// Entries waiting for the device-call thread; beyond this the newest are dropped.
constexpr size_t kMaxWaitingEntries = 4 * QueueCapacity;
// How long the thread may go on sending what waits once it is asked to end.
constexpr auto kStopDrainLimit = std::chrono::seconds(5);

TSenderThread<TQueueEntry>& DeviceCallThread() {
    static TSenderThread<TQueueEntry> thread([](TQueueEntry&& entry) { SendEntryToHardware(std::move(entry)); },
                                             kMaxWaitingEntries, kStopDrainLimit);
    return thread;
}

// An entry turned down here can still reach the clients, since sendOutputQueue tests for that
// separately.
bool GoesToHardware(const TQueueEntry& entry) {
    return entry.EntryKind != 0 && entry.EntryKind != 2 && entry.ClientsOnly == 0;
}

// After a successful read: the value enters the input queue like a device
// report and a communication error of the device is cleared.
void HandleReadRequest(const TQueueEntry& entry) {
    TRtValue value =
        rpcGetValue(entry.InterfaceIndex, entry.Address, entry.InterfaceKind, entry.Port, entry.Datapoint);
    // Without a value no event is put and the communication error stays set.
    if (value.Type == TRtValueType::None) return;
    int deviceKind = 0;
    bool commError = false;
    {
        // Taken only after rpcGetValue has returned, so this function does not hold the lock
        // during the device call. What is needed is copied out, because the object must not be
        // used after the block.
        std::shared_lock lock(EngineLock);
        const TRtObject* object = ObjectAt(entry.Index);
        if (!object || !object->Device) return;
        deviceKind = object->Device->InterfaceKind;
        commError = (object->Device->StatusBits.load() & dsCommunicationError) != 0;
    }
    PutDeviceValueEvent(entry.Address, entry.Datapoint, value, entry.Port, deviceKind);
    if (commError) ClearDeviceStatusBits(entry.Address, dsCommunicationError);
}

struct TClientEntry {
    TQueueEntry Entry;
    std::string ObjectName;
    int LastOrigin = 0;
};

} // namespace

void SendEntryToHardware(TQueueEntry entry) {
    if (entry.SendMode == smReadRequest) {
        HandleReadRequest(entry);
        return;
    }
    const int kind = entry.InterfaceKind;
    // Kind 11000 has its own "STOP" rule in rpcSetValue, so it goes there too.
    if (kind < IfKind::Gateway || kind == IfKind::StopCodeGateway)
        rpcSetValue(entry);
    else if (kind == IfKind::Gateway && entry.Port != 10000)
        rpcSetValue(entry);
    else if (kind == IfKind::IndexGateway)
        rpcSetValueIdx(entry);
    else if (kind == IfKind::IpAddressGateway)
        rpcSetValueIpAdr(entry);
    // A Gateway entry for port 10000 matches no branch above, so it is sent once, here.
    if (kind == IfKind::Gateway && entry.Port == 10000) sendDeviceHttp(entry);
}

void PostHardwareEntries(std::vector<TQueueEntry> entries) {
    if (!entries.empty()) DeviceCallThread().PostAll(std::move(entries));
}

void StopDeviceCallThread() {
    DeviceCallThread().Stop();
}

bool WaitDeviceCallsIdle(int timeoutMs) {
    return DeviceCallThread().WaitIdle(std::chrono::milliseconds(timeoutMs));
}

void sendOutputQueue() {
    // While the queue is busy elsewhere nothing is taken and the entries stay where they are.
    if (!OutputQueue.TakeBusy()) return;
    std::vector<TQueueEntry> hardware;
    std::vector<TQueueEntry> forClients;
    // A LastIndex of -1 means empty and skips the loop; the cap keeps the index inside the array,
    // so 100 with a capacity of 100 becomes 99.
    const int last = std::min(OutputQueue.LastIndex.load(), OutputQueue.Capacity() - 1);
    for (int i = 0; i <= last; ++i) {
        TQueueEntry& entry = OutputQueue.Entries[i];
        if (GoesToHardware(entry)) {
            hardware.push_back(entry);
            // The device's copy is already made and keeps its mode, which SendEntryToHardware
            // needs to recognise a read request. The change reaches only the slot and the client
            // copy below.
            if (entry.SendMode != smMultiPart) entry.SendMode = smWrite;
        }
        if (entry.Index >= 0 && entry.Value.Text) forClients.push_back(entry);
    }
    // Reset before the release, or the next one to take the queue would find the same entries
    // again.
    OutputQueue.LastIndex.store(-1);
    OutputQueue.ReleaseBusy();

    // Posted before the client check, so devices are served even when no client is there.
    PostHardwareEntries(std::move(hardware));
    if (forClients.empty() || EngineSteps().VisuClientCount() <= 0) return;
    std::vector<TClientEntry> entries;
    {
        std::shared_lock lock(EngineLock);
        std::lock_guard values(ValueLock); // the setter writes LastOrigin under it
        // An entry whose object is not found is still pushed, with an empty name and origin 0.
        for (TQueueEntry& entry : forClients) {
            const TRtObject* object = ObjectAt(entry.Index);
            entries.push_back({std::move(entry), object ? object->Name : std::string(),
                               object ? static_cast<int>(object->LastOrigin) : 0});
        }
    }
    // The list is taken once, but each target is checked again before each push, as a client may
    // drop out while earlier pushes run.
    const std::vector<TClientTarget> targets = ActiveClientTargets();
    for (const TClientEntry& e : entries)
        for (const TClientTarget& target : targets)
            if (ClientStillActive(target)) pushEntryToVisuClient(e.Entry, target, e.ObjectName, e.LastOrigin);
}
