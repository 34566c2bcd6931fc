#include "engine/rpc/outgoing/OutputSender.h"
#include "common/DeviceCodes.h"

#include "common/SenderThread.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Tables.h"
#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/rpc/outgoing/ClientPushes.h"
#include "engine/rpc/outgoing/DeviceCalls.h"
#include "engine/rpc/outgoing/DeviceHttp.h"
#include "engine/rpc/outgoing/HeldDeviceCalls.h"
#include "engine/rpc/outgoing/OutgoingCall.h"
#include "engine/rpc/RpcErrorLog.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <mutex>
#include <shared_mutex>
#include <variant>

namespace {

// Entries waiting for the device-call thread; a value entry is folded into
// the waiting one of its device and datapoint at once (the newest value
// replaces it), and beyond this bound any other entry is dropped.
constexpr size_t kMaxWaitingEntries = 4 * QueueCapacity;
// Seconds between the lines that count merged, dropped and given-up calls.
constexpr std::int64_t kCountLineSeconds = 60;
// How long the thread may go on sending what waits once it is asked to end.
constexpr auto kStopDrainLimit = std::chrono::seconds(5);

// An output entry for the hardware, or start-up work (registration, first reads).
using TDeviceCall = std::variant<TQueueEntry, std::function<void()>>;

// The queue keeps the newest value per device and datapoint: a value entry
// folds into the waiting one it replaces (read requests never do), so a slow
// central gets at most one call in flight and one waiting per datapoint.
bool MergeIntoWaiting(TDeviceCall& waiting, TDeviceCall& incoming) {
    auto* old = std::get_if<TQueueEntry>(&waiting);
    auto* fresh = std::get_if<TQueueEntry>(&incoming);
    if (!old || !fresh || old->SendMode == smReadRequest || fresh->SendMode == smReadRequest ||
        old->SendMode != fresh->SendMode || old->Index != fresh->Index || !SameDeviceDatapoint(*old, *fresh))
        return false;
    *old = std::move(*fresh);
    return true;
}

// Counted for the minute's line (written by the main thread).
std::atomic<std::size_t> mergedCalls{0};
std::atomic<std::size_t> droppedCalls{0};
std::atomic<std::size_t> givenUpCalls{0};
// Value calls and reads the quit dropped (not sent, or cut short).
std::atomic<std::size_t> droppedByQuit{0};
std::atomic<std::int64_t> lastCountLine{0};

// Held calls: owned by the device-call thread; the count is read elsewhere.
THeldDeviceCalls& HeldCalls() {
    static THeldDeviceCalls held;
    return held;
}
std::atomic<std::size_t> heldCount{0};
// Between retries of held calls while nothing else goes out.
constexpr std::int64_t kHeldRetryMs = 2000;
std::atomic<std::int64_t> lastHeldRetryMs{0};
// A retry waits for the device-call thread: the next one is posted only
// once it ran, so a central that holds each call up to the reply limit does
// not pile retries up behind it, for the quit to work through.
std::atomic<bool> retryPosted{false};

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t SteadySeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "12.3 s": how long a call was held.
std::string HeldSeconds(std::chrono::steady_clock::duration held) {
    const long long tenths = std::chrono::duration_cast<std::chrono::milliseconds>(held).count() / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// A held value call as it goes out again; true when its peer answered or it
// had no peer to go to. Its delivery is said once, its retries never; so is
// a value the device reported while it was held and the call overwrote.
bool SendValueCall(const TQueueEntry& held, std::chrono::steady_clock::time_point since,
                   const XmlRpc::XmlRpcValue* reported) {
    TQueueEntry entry = held;
    TDeviceCallNote note;
    const TDeviceCallOutcome outcome = rpcSetValue(entry, &note);
    if (outcome == TDeviceCallOutcome::Unanswered) return false;
    if (outcome != TDeviceCallOutcome::Answered) return true;
    WriteDeviceCallLine("Device call delivered after " +
                            HeldSeconds(std::chrono::steady_clock::now() - since) + " held: ",
                        note.Call);
    if (reported && ReportedValueDiffers(*reported, note.Value))
        WriteDeviceCallLine("Held device call overwrote a reported value: the device reported " +
                                ReportedValueText(*reported) + ", the held call wrote " +
                                ReportedValueText(note.Value) + ": ",
                            note.Call);
    return true;
}

// What runs after held calls went out (SetAfterHeldCalls).
std::atomic<void (*)()> afterHeldCalls{nullptr};

void NoteHeld() {
    THeldDeviceCalls& held = HeldCalls();
    heldCount.store(held.Count());
    const std::vector<THeldDeviceCalls::TGivenUp> givenUp = held.TakeGivenUp();
    givenUpCalls.fetch_add(givenUp.size());
    for (const THeldDeviceCalls::TGivenUp& call : givenUp)
        WriteDeviceCallLine("Device call given up after " + HeldSeconds(call.HeldFor) + " held (" +
                                (call.TooMany ? "too many held" : "older than 60 s") + "): ",
                            call.Call);
    if (void (*after)() = afterHeldCalls.load()) after();
}

// A value call through rpcSetValue, with the held calls of its device first;
// an unanswered one is held, an answered one sends what is held.
void SendCentralValue(TQueueEntry entry) {
    THeldDeviceCalls& held = HeldCalls();
    const auto now = std::chrono::steady_clock::now();
    held.SendBefore(entry, now, SendValueCall);
    TQueueEntry sent = entry; // rpcSetValue rewrites its copy
    TDeviceCallNote note;
    const TDeviceCallOutcome outcome = rpcSetValue(sent, &note);
    if (outcome == TDeviceCallOutcome::Unanswered && PeerCallsGivenUp()) {
        ++droppedByQuit; // cut short by the quit: nothing is held after it
    } else if (outcome == TDeviceCallOutcome::Unanswered) {
        WriteDeviceCallLine(note.Reached ? "Device call held (not answered; sent when the peer answers): "
                                         : "Device call held (did not reach; sent when the peer answers): ",
                            note.Call);
        held.Hold(std::move(entry), now, {note.Call, note.Address, note.Name});
    } else if (outcome == TDeviceCallOutcome::Answered && held.Count() > 0)
        held.SendAll(now, SendValueCall);
    NoteHeld();
}

void RetryHeldCalls() {
    retryPosted.store(false);
    if (PeerCallsGivenUp()) return; // the engine quits: no new try at an unanswering central
    HeldCalls().SendAll(std::chrono::steady_clock::now(), SendValueCall);
    NoteHeld();
}

void RunDeviceCall(TDeviceCall&& call) {
    if (TQueueEntry* entry = std::get_if<TQueueEntry>(&call)) {
        // Once the quit gives calls up, none waits for its answer.
        if (PeerCallsGivenUp())
            ++droppedByQuit;
        else
            SendEntryToHardware(std::move(*entry));
    }
    else if (const auto& work = std::get<std::function<void()>>(call))
        work();
}

TSenderThread<TDeviceCall>& DeviceCallThread() {
    static TSenderThread<TDeviceCall> thread(RunDeviceCall, kMaxWaitingEntries, kStopDrainLimit, MergeIntoWaiting,
                                             true);
    return thread;
}

bool GoesToHardware(const TQueueEntry& entry) {
    return entry.EntryKind != 0 && entry.EntryKind != 2 && entry.ClientsOnly == 0;
}

// After a successful read: the value enters the input queue like a device
// report and a communication error of the device is cleared.
void HandleReadRequest(const TQueueEntry& entry) {
    TRtValue value =
        rpcGetValue(entry.InterfaceIndex, entry.Address, entry.InterfaceKind, entry.Port, entry.Datapoint);
    if (value.Type == TRtValueType::None) return;
    int deviceKind = 0;
    bool commError = false;
    {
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
    // Kind 11000 has its own "STOP" rule in rpcSetValue, so it goes there too, and
    // so do the EnOcean gateway's telegrams (rpcSetValue's BT= 14000 target), which
    // the output building prepares for it.
    if (kind < IfKind::Gateway || kind == IfKind::StopCodeGateway || kind == IfKind::EnOcean ||
        (kind == IfKind::Gateway && entry.Port != 10000))
        SendCentralValue(std::move(entry));
    else if (kind == IfKind::IndexGateway)
        rpcSetValueIdx(entry);
    else if (kind == IfKind::IpAddressGateway)
        rpcSetValueIpAdr(entry);
    if (kind == IfKind::Gateway && entry.Port == 10000) sendDeviceHttp(entry);
}

void PostHardwareEntries(std::vector<TQueueEntry> entries) {
    if (!entries.empty()) {
        const auto counts = DeviceCallThread().PostAll(std::move(entries));
        mergedCalls.fetch_add(counts.Merged);
        droppedCalls.fetch_add(counts.Dropped);
    }
    WriteDeviceCallCounts();
}

void WriteDeviceCallCounts() {
    const std::int64_t now = SteadySeconds();
    if (now - lastCountLine.load() < kCountLineSeconds) return;
    if (mergedCalls.load() == 0 && droppedCalls.load() == 0 && givenUpCalls.load() == 0) return;
    lastCountLine.store(now);
    WritePeerNotice("Device calls: ", std::to_string(mergedCalls.exchange(0)) +
                                          " merged into waiting ones (a newer value of the same datapoint), " +
                                          std::to_string(droppedCalls.exchange(0)) + " dropped, " +
                                          std::to_string(givenUpCalls.exchange(0)) +
                                          " unanswered ones given up (older than 60 s or too many)");
}

void WriteDeviceCallsDroppedByQuit() {
    if (!PeerCallsGivenUp()) return; // a stop: what waits is still sent
    // The thread drops what waits at once; a call under way ends at the limit.
    DeviceCallThread().WaitIdle(std::chrono::milliseconds(1000));
    const std::size_t dropped = droppedByQuit.exchange(0) + heldCount.load();
    if (dropped > 0) WritePeerNotice(std::to_string(dropped), " device calls dropped by the quit");
}

void RetryHeldDeviceCalls() {
    if (heldCount.load() == 0) return;
    const std::int64_t now = SteadyMs();
    if (now - lastHeldRetryMs.load() < kHeldRetryMs || retryPosted.exchange(true)) return;
    lastHeldRetryMs.store(now);
    DeviceCallThread().PostBeyondCapacity(std::function<void()>(RetryHeldCalls));
}

void SendHeldCalls() {
    if (!PeerCallsGivenUp()) HeldCalls().SendAll(std::chrono::steady_clock::now(), SendValueCall);
    NoteHeld();
}

void NoteCentralReport(const std::string& address, const std::string& name,
                       const XmlRpc::XmlRpcValue& value) {
    HeldCalls().NoteReported(address, name, value);
}

bool HoldsHeldCall(const std::string& address, const std::string& datapoint) {
    return HeldCalls().HoldsFor(address, datapoint);
}

void SetAfterHeldCalls(void (*after)()) {
    afterHeldCalls.store(after);
}

void PostDeviceCallWork(std::function<void()> work) {
    DeviceCallThread().PostBeyondCapacity(std::move(work));
}

void StopDeviceCallThread() {
    DeviceCallThread().Stop();
    retryPosted.store(false); // a retry the stop dropped
}

void sendOutputQueue() {
    if (!OutputQueue.TakeBusy()) return;
    std::vector<TQueueEntry> hardware;
    std::vector<TQueueEntry> forClients;
    const int last = std::min(OutputQueue.LastIndex.load(), OutputQueue.Capacity() - 1);
    for (int i = 0; i <= last; ++i) {
        TQueueEntry& entry = OutputQueue.Entries[i];
        if (GoesToHardware(entry)) {
            hardware.push_back(entry);
            if (entry.SendMode != smMultiPart) entry.SendMode = smWrite;
        }
        if (entry.Index >= 0 && entry.Value.Text) forClients.push_back(entry);
    }
    OutputQueue.LastIndex.store(-1);
    OutputQueue.ReleaseBusy();

    PostHardwareEntries(std::move(hardware));
    if (forClients.empty() || EngineServices().VisuClientCount() <= 0) return;
    std::vector<TClientEntry> entries;
    {
        std::shared_lock lock(EngineLock);
        std::lock_guard values(ValueLock); // the setter writes LastOrigin under it
        for (TQueueEntry& entry : forClients) {
            const TRtObject* object = ObjectAt(entry.Index);
            entries.push_back({std::move(entry), object ? object->Name : std::string(),
                               object ? static_cast<int>(object->LastOrigin) : 0});
        }
    }
    const std::vector<TClientTarget> targets = ActiveClientTargets();
    for (const TClientEntry& e : entries)
        for (const TClientTarget& target : targets)
            if (target.MaySee(e.Entry.Index) && ClientStillActive(target))
                pushEntryToVisuClient(e.Entry, target, e.ObjectName, e.LastOrigin);
}
