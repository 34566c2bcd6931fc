/*
 * Reads device values from the centrals, in a polling pass on a worker thread and in start-up
 * reads on the caller's thread, and passes them on as device events. Each loop walks DevTable by
 * index, copies one device under EngineLock and calls out with the lock released, so a slow peer
 * does not hold up the engine. The tables may be replaced during a call; the generation taken at
 * the start is therefore compared at each new access, and a changed one ends the walk. Start-up
 * reads that exceed their time budget leave the rest in deferred for readDeferredDatapoints.
 */
#include "engine/rpc/outgoing/DatapointPolling.h"
#include "common/DeviceCodes.h"

#include "common/WorkerThread.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Tables.h"
#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/jobs/Jobs.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/rpc/outgoing/DeviceCalls.h"
#include "engine/rpc/outgoing/FhtReportRequest.h"
#include "engine/rpc/outgoing/OutgoingCall.h"
#include "engine/rpc/outgoing/OutputSender.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace {

constexpr int kWebDeviceType = 7000;
constexpr int kPolledBit = 2; // HC=
constexpr int kBlindWithSlats = 1301;
constexpr int kManyDevices = 300;
constexpr int kLastPollSlot = 30;

// One extra read: at the device's own address (channel 0) or at its channel.
struct TExtraRead {
    // The number 0 keeps the address as it is; the character '0' is a channel like the others and
    // replaces the last character.
    char Channel;
    const char* Datapoint;
};
// ReadDevice takes Poll in the polling pass and Startup in the start-up reads; the two differ for
// 10012 and 10017.
struct TThermostatReads {
    int DevCode;
    std::vector<TExtraRead> Poll;
    std::vector<TExtraRead> Startup;
};

const std::vector<TThermostatReads>& ThermostatReads() {
    static const std::vector<TThermostatReads> table = [] {
        const std::vector<TExtraRead> t10010 = {{'1', "TEMPERATURE"}, {'1', "HUMIDITY"}};
        const std::vector<TExtraRead> t10011 = {
            {0, "CONTROL_MODE"}, {0, "BATTERY_STATE"}, {'1', "TEMPERATURE"}, {'1', "HUMIDITY"}};
        const std::vector<TExtraRead> t10014 = {
            {'1', "ACTUAL_TEMPERATURE"}, {'1', "HUMIDITY"}, {'1', "SET_POINT_MODE"}, {'8', "STATE"}};
        const std::vector<TExtraRead> t10016 = {
            {'4', "ACTUAL_TEMPERATURE"}, {'4', "VALVE_STATE"}, {'4', "CONTROL_MODE"}, {'4', "BATTERY_STATE"}};
        return std::vector<TThermostatReads>{
            {10010, t10010, t10010},
            {10011, t10011, t10011},
            {10012,
             {{'1', "TEMPERATURE"}, {'1', "HUMIDITY"}, {'0', "OPERATING_VOLTAGE"}},
             {{'1', "ACTUAL_TEMPERATURE"}, {'1', "HUMIDITY"}, {'0', "OPERATING_VOLTAGE"}}},
            {10014, t10014, t10014},
            {10016, t10016, t10016},
            {10017,
             {{'1', "ACTUAL_TEMPERATURE"}, {'1', "VALVE_STATE"}, {'0', "OPERATING_VOLTAGE"}},
             {{'1', "ACTUAL_TEMPERATURE"}, {'1', "LEVEL"}, {'0', "OPERATING_VOLTAGE"}}},
        };
    }();
    return table;
}

// What a read needs of a device, copied under EngineLock.
struct TPolledDevice {
    int Index = -1;
    int InterfaceIndex = -1;
    std::string Address;
    std::string Datapoint;
    int DeviceType = 0;
    int InterfaceKind = 0;
    int BT = 0;
    bool Polled = false; // owner's HC= bit 1
    int DevCode = 0;
    int SlatVariable = -1; // owner's SV= entry 0
};

// An empty slot is passed over, while End stops the walk: the index is past the table or the
// tables are no longer the ones the walk began with.
enum class TCopy { Device, EmptySlot, End };

TCopy CopyDevice(int index, unsigned generation, TPolledDevice& out) {
    std::shared_lock lock(EngineLock);
    // After a reload the same index may mean another device, so the generation is compared under
    // the same lock as the copy.
    if (TablesGeneration.load() != generation || index >= DevCount()) return TCopy::End;
    const TRtDevice* device = DevTable[static_cast<std::size_t>(index)].get();
    if (!device) return TCopy::EmptySlot;
    // Callers reuse one struct for the whole walk; without the reset a device without an owner
    // would keep Polled, DevCode and SlatVariable of the one before.
    out = TPolledDevice{};
    out.Index = index;
    out.InterfaceIndex = device->InterfaceIndex;
    out.Address = device->Address;
    out.Datapoint = device->Datapoint;
    out.DeviceType = device->DeviceType;
    out.InterfaceKind = device->InterfaceKind;
    out.BT = device->BT;
    if (const TRtObject* owner = device->Owner) {
        // Only bit value 2 counts: an HC of 6 is polled, an HC of 5 is not.
        out.Polled = (owner->HC & kPolledBit) != 0;
        out.DevCode = owner->DevCode;
        if (!owner->ViewFields.get().SV.empty()) out.SlatVariable = owner->ViewFields.get().SV.front();
    }
    return TCopy::Device;
}

std::mutex settingsMutex; // leaf: guards settings
TPollSettings settings = DefaultPollSettings();

// Callers work on a copy, so no lock is held while they read, and new settings take effect with
// the next pass or start-up read, not in a running one.
TPollSettings CurrentSettings() {
    std::lock_guard lock(settingsMutex);
    return settings;
}

TWorkerThread pollWorker;

// The address with its last character replaced by the channel.
std::string AtChannel(const std::string& address, char channel) {
    // Just one character changes: X:3 with channel '1' becomes X:1.
    if (channel == 0 || address.empty()) return address;
    std::string result = address;
    result.back() = channel;
    return result;
}

bool Read(const TPollSettings& s, const TPolledDevice& d, const std::string& address,
          const std::string& datapoint, TRtValue& value) {
    value = s.Read(d.InterfaceIndex, address, d.InterfaceKind, d.BT, datapoint);
    // Type None stands for a failed read; the value has been overwritten by then in either case.
    return value.Type != TRtValueType::None;
}

void ReadDevice(const TPollSettings& s, const TPolledDevice& d, unsigned generation, bool startup) {
    TRtValue value;
    // When the main datapoint gives nothing, the extra reads are left out too, so a device that
    // does not answer costs one call instead of several.
    if (!Read(s, d, d.Address, d.Datapoint, value)) return;
    PutDeviceValueEvent(d.Address, d.Datapoint, value, d.BT, d.InterfaceKind);

    if (d.DevCode == kBlindWithSlats && d.SlatVariable >= 0) {
        TRtValue slats;
        if (Read(s, d, d.Address, d.BT == 2001 ? "LEVEL_SLATS" : "LEVEL_2", slats)) {
            std::shared_lock lock(EngineLock);
            // The lock was free during the read. After a reload the variable index would point
            // into other tables, so the value is then let go.
            TRtVariable* var = TablesGeneration.load() == generation ? VariableAt(d.SlatVariable) : nullptr;
            if (var) SetVarValue(var, slats, ChangeSource::Device, 0, ChangeOrigin::Device);
        }
    }
    for (const TThermostatReads& t : ThermostatReads()) {
        if (t.DevCode != d.DevCode) continue;
        // For a 10014 device at X:4, this reads three datapoints at X:1 and then STATE at X:8.
        // Each value that arrives becomes an event under the channel's address; a failed one does
        // not stop the others.
        for (const TExtraRead& extra : startup ? t.Startup : t.Poll) {
            const std::string address = AtChannel(d.Address, extra.Channel);
            if (Read(s, d, address, extra.Datapoint, value))
                PutDeviceValueEvent(address, extra.Datapoint, value, d.BT, d.InterfaceKind);
        }
    }
}

// A state request job for a web device; a device without MD= gets "control.html".
void RequestWebState(const TPolledDevice& d, unsigned generation) {
    std::string page;
    {
        // The exclusive lock covers just the default for MD; queueing the job below needs only the
        // shared one.
        std::unique_lock lock(EngineLock); // MD= is written: no reader meanwhile
        if (TablesGeneration.load() != generation) return;
        TRtDevice* device = DevTable[static_cast<std::size_t>(d.Index)].get();
        if (!device) return;
        if (device->MD.empty()) device->MD = "control.html";
        page = device->MD;
    }
    const std::string url = "http://" + d.Address + "/" + page + "?GET=state";
    std::shared_lock lock(EngineLock);
    // The lock was released in between, so generation and device are tested again before the owner
    // is used.
    if (TablesGeneration.load() != generation) return;
    const TRtDevice* device = DevTable[static_cast<std::size_t>(d.Index)].get();
    if (device && device->Owner) queueDeviceHttpJob(kLastPollSlot, *device->Owner, url);
}

// A pass ends at PollStop (set at the end of execution and by a restart of
// the pass) or when its worker is stopped, which also ends its pause.
bool Stopping(TWorkerRun& run) {
    return PollStop.load() || run.StopRequested();
}

bool IsPolledCentralDevice(const TPolledDevice& d) {
    return d.InterfaceKind == IfKind::Central && d.Polled;
}

// Settings, generation and pause length are fixed at the start of a pass. A reload of the tables
// therefore ends the pass instead of carrying it on in the new ones.
void PollPass(TWorkerRun& run) {
    if (NoHardware.load()) return;
    const TPollSettings s = CurrentSettings();
    unsigned generation = 0;
    bool many = false;
    {
        std::shared_lock lock(EngineLock);
        generation = TablesGeneration.load();
        // This counts table entries, not polled devices: 300 entries still get the normal pause,
        // 301 the large one.
        many = DevCount() > kManyDevices;
    }
    TPolledDevice d;
    for (int i = 0; !Stopping(run); ++i) {
        const TCopy copied = CopyDevice(i, generation, d);
        if (copied == TCopy::End) break;
        if (copied == TCopy::EmptySlot) continue;
        if (IsPolledCentralDevice(d)) {
            ReadDevice(s, d, generation, false);
            // Only a device that was read is followed by a pause; those passed over cost no time.
            run.Pause(std::chrono::milliseconds(many ? s.LargePauseMs : s.PauseMs));
        } else if (d.InterfaceKind == IfKind::Gateway && d.DeviceType == kWebDeviceType && d.Address.size() > 4) {
            // Web devices get here without regard to the HC= bit, and no pause follows, as the
            // request is only queued.
            RequestWebState(d, generation);
        }
    }
}

} // namespace

TPollSettings DefaultPollSettings() {
    TPollSettings s;
    s.Read = rpcGetValue;
    return s;
}

bool PollThreadRunning() {
    return pollWorker.Running();
}

namespace {

// The thread body: one polling pass.
void PollThreadBody(TWorkerRun& run) {
    if (!Stopping(run)) PollPass(run);
    // The flag also stays set after a pass that ran to its end; startPollThread clears it before
    // the next one.
    PollStop = true;
}

} // namespace

int startPollThread() {
    // A second caller may start a pass between this one's stop and start:
    // that pass is stopped in turn, so one pass runs, started last.
    for (;;) {
        // The order matters: the flag makes the old pass end before its next device, and it is
        // cleared only once Stop has returned, or that pass could carry on. It must be clear
        // before Start, since the thread body tests it first.
        PollStop = true;
        pollWorker.Stop();
        PollStop = false;
        // A Start that returns false leads to another round, so 1 is the only result.
        if (pollWorker.Start(PollThreadBody)) return 1;
    }
}

void StopPollThread() {
    PollStop = true;
    // PollStop is left set, so it takes startPollThread to get a pass going again.
    pollWorker.Stop();
}

namespace {

using TClock = std::chrono::steady_clock;

// The start-up reads that a slow central left for after the registration:
// from device index From on, of the tables of Generation.
struct TDeferredReads {
    // Ties From to the tables it was counted in; after a reload CopyDevice answers End and no
    // device is read by a stale index.
    unsigned Generation = 0;
    int From = 0;
};
std::mutex deferredMutex; // leaf: guards deferred
std::optional<TDeferredReads> deferred;

// Reads the polled datapoints from device index first on. With a budget,
// once the reads have taken that long the rest is deferred (and false
// returned); true when every device was read.
bool ReadDatapointsFrom(int first, unsigned generation, std::optional<TClock::duration> budget) {
    const TPollSettings s = CurrentSettings();
    const TClock::time_point started = TClock::now();
    TPolledDevice d;
    for (int i = first;; ++i) {
        const TCopy copied = CopyDevice(i, generation, d);
        if (copied == TCopy::End) break;
        // Unlike the polling pass, the start-up reads leave out datapoints named PRESS.
        if (copied != TCopy::Device || !IsPolledCentralDevice(d) || d.Datapoint == "PRESS") continue;
        ReadDevice(s, d, generation, true);
        // The budget is tested after a read, so each call gets at least one device further, even
        // with a budget of zero. If the time runs out at device 41, the rest starts at 42; if 41
        // was the last, the next call finds the end and returns true.
        if (budget && TClock::now() - started >= *budget) {
            std::lock_guard lock(deferredMutex);
            deferred = TDeferredReads{generation, i + 1};
            return false;
        }
    }
    return true;
}

unsigned CurrentGeneration() {
    std::shared_lock lock(EngineLock);
    return TablesGeneration.load();
}

} // namespace

void readAllDatapointsOnce() {
    if (NoHardware.load()) return;
    // Without a budget nothing is deferred, so the report requests can follow directly.
    ReadDatapointsFrom(0, CurrentGeneration(), std::nullopt);
    SendFhtReportRequests();
}

void readFirstDatapoints() {
    {
        std::lock_guard lock(deferredMutex);
        // What an earlier start left over is dropped first, even without hardware, so that it
        // cannot be resumed after this one.
        deferred.reset();
    }
    if (NoHardware.load()) return;
    // The report requests wait until all devices were read; when a rest was deferred,
    // readDeferredDatapoints sends them at its end.
    if (ReadDatapointsFrom(0, CurrentGeneration(), kFirstReadsBudget)) SendFhtReportRequests();
}

void readDeferredDatapoints() {
    std::optional<TDeferredReads> rest;
    {
        std::lock_guard lock(deferredMutex);
        // Taking the rest out leaves deferred empty, so a second call finds nothing to do. The
        // lock must be gone before the reads, because ReadDatapointsFrom locks the same mutex to
        // store the next rest.
        rest.swap(deferred);
    }
    // The rest has already been taken out here, so with no hardware or with calls given up it is
    // dropped, not kept for later.
    if (!rest || NoHardware.load() || PeerCallsGivenUp()) return;
    // One device, then the rest behind what waits for the device-call thread
    // by then: a value set meanwhile goes out before the next read.
    if (!ReadDatapointsFrom(rest->From, rest->Generation, TClock::duration::zero())) {
        // The function posts itself with the new rest in deferred: from 42 it reads one polled
        // device, say 42, stores 43 and queues up again until the end is reached.
        PostDeviceCallWork(readDeferredDatapoints);
        return;
    }
    SendFhtReportRequests();
}

namespace {

bool OnCentralPort(int bt) {
    return std::find(CentralPorts.begin(), CentralPorts.end(), bt) != CentralPorts.end();
}

} // namespace

std::vector<TDeviceRef> readPortDatapoints(int interfaceIndex, int port, const TSkipRead& skip) {
    std::vector<TDeviceRef> skipped;
    if (NoHardware.load()) return skipped;
    const TPollSettings s = CurrentSettings();
    const unsigned generation = CurrentGeneration();
    TPolledDevice d;
    for (int i = 0;; ++i) {
        const TCopy copied = CopyDevice(i, generation, d);
        if (copied == TCopy::End) break;
        if (copied != TCopy::Device || !IsPolledCentralDevice(d) || d.Datapoint == "PRESS") continue;
        // A negative interfaceIndex lets the devices of all interfaces through.
        if (interfaceIndex >= 0 && d.InterfaceIndex != interfaceIndex) continue;
        // Devices whose BT is none of the central ports count towards the first one. If the ports
        // were A and B, port A would read devices with A or with neither, port B only those with
        // B.
        if (d.BT != port && (OnCentralPort(d.BT) || port != CentralPorts[0])) continue;
        if (skip && skip(d.Address, d.Datapoint)) {
            // The generation goes along with the index, so readDevicesAt can tell later whether
            // the entry still means the same device.
            skipped.push_back({i, generation});
            continue;
        }
        ReadDevice(s, d, generation, true);
    }
    return skipped;
}

std::vector<TDeviceRef> readDevicesAt(const std::vector<TDeviceRef>& devices, const TSkipRead& skip) {
    std::vector<TDeviceRef> skipped;
    if (NoHardware.load()) return skipped;
    const TPollSettings s = CurrentSettings();
    TPolledDevice d;
    for (const TDeviceRef& device : devices) {
        // References from replaced tables and empty slots fall out here and do not appear in the
        // result either. HC= and PRESS are not tested again, so the list should come from
        // readPortDatapoints.
        if (CopyDevice(device.Index, device.Generation, d) != TCopy::Device) continue;
        if (skip && skip(d.Address, d.Datapoint))
            skipped.push_back(device);
        else
            ReadDevice(s, d, device.Generation, true);
    }
    return skipped;
}

void SetPollSettings(TPollSettings s) {
    std::lock_guard lock(settingsMutex);
    settings = std::move(s);
}
