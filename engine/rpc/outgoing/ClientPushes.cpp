#include "engine/rpc/outgoing/ClientPushes.h"

#include "common/NumberText.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Tables.h"
#include "engine/core/output/VisuQueues.h"
#include "engine/rpc/outgoing/OutgoingCall.h"
#include "engine/rpc/served/VisuClientSlots.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

using XmlRpc::XmlRpcValue;

namespace {

constexpr int kOriginPort = 3311;

// A failed call makes the slot dormant, unless it was signed on anew meanwhile.
void MarkDormant(const TClientTarget& target) {
    std::lock_guard lock(VisuClientLock);
    TVisuClientSlot& slot = VisuClientSlots[target.Slot];
    if (!slot.Active || slot.Address != target.Address || slot.Port != target.Port ||
        slot.PushPath != target.Path)
        return;
    slot.Active = false;
    slot.LastFailure = TRightsClock::now();
}

// On the slot's sender thread: a push to a client that went dormant or signed
// off after the post is not sent. Each sender thread keeps its connection to
// its client open between pushes; it closes when the thread ends.
thread_local TPeerConnection connection;
// The client last seen not to take several pushes in one call (the sender
// thread's): it gets each push on its own from then on.
thread_local std::string singlesOnlyUrl;

std::string PushUrl(const TClientTarget& target) {
    return PeerTarget(target.Address, target.Port) + target.Path;
}

bool SameClient(const TClientTarget& a, const TClientTarget& b) {
    return a.Slot == b.Slot && a.Address == b.Address && a.Port == b.Port && a.Path == b.Path;
}

void SendPush(TClientPush&& push) {
    if (!push.AfterRelease && !ClientStillActive(push.Target)) return;
    if (connection.Call(PushUrl(push.Target), push.Method, push.Params) != TOutgoingCallResult::Ok)
        MarkDormant(push.Target);
}

enum class TMulticallAnswer { Taken, Refused, NotUnderstood };

// A "system.multicall" answer: one one-element Array per call, or a fault
// Struct for a call the client refused.
TMulticallAnswer ReadMulticallAnswer(const XmlRpcValue& answer, std::size_t calls) {
    if (answer.type() != XmlRpc::XmlRpcValueType::Array || answer.size() != static_cast<int>(calls))
        return TMulticallAnswer::NotUnderstood;
    bool refused = false;
    for (int i = 0; i < answer.size(); ++i) {
        const XmlRpcValue& one = answer.checkedAt(i);
        if (one.type() == XmlRpc::XmlRpcValueType::Struct && one.contains("faultCode"))
            refused = true;
        else if (one.type() != XmlRpc::XmlRpcValueType::Array || one.size() != 1)
            return TMulticallAnswer::NotUnderstood;
    }
    return refused ? TMulticallAnswer::Refused : TMulticallAnswer::Taken;
}

// Several pushes to one client in one "system.multicall", in their order. A
// client that does not answer it as one (a fault, or an answer of another
// shape: it did not run the calls) gets them one by one, now and from then on.
void SendPushesTogether(std::vector<TClientPush>& pushes) {
    const std::string url = PushUrl(pushes.front().Target);
    if (url == singlesOnlyUrl) {
        for (TClientPush& push : pushes)
            SendPush(std::move(push));
        return;
    }
    XmlRpcValue params;
    XmlRpcValue& calls = params[0];
    calls.asArray().reserve(pushes.size());
    for (std::size_t i = 0; i < pushes.size(); ++i) {
        XmlRpcValue& call = calls[static_cast<int>(i)];
        call["methodName"] = pushes[i].Method;
        call["params"] = std::move(pushes[i].Params);
    }
    XmlRpcValue answer;
    const TOutgoingCallResult result = connection.Call(url, "system.multicall", params, &answer);
    TMulticallAnswer read = TMulticallAnswer::NotUnderstood;
    if (result == TOutgoingCallResult::Ok) read = ReadMulticallAnswer(answer, pushes.size());
    if (result == TOutgoingCallResult::Failed || read == TMulticallAnswer::Refused) {
        MarkDormant(pushes.front().Target);
    } else if (read == TMulticallAnswer::NotUnderstood) {
        singlesOnlyUrl = url;
        for (std::size_t i = 0; i < pushes.size(); ++i) {
            pushes[i].Params = std::move(calls[static_cast<int>(i)]["params"]);
            SendPush(std::move(pushes[i]));
        }
    }
}

// What waits for one slot: the pushes still due, each run of pushes to the
// same visualisation client (whose library serves "system.multicall") in one
// call where there are several; other clients get each push on its own.
void SendPushes(std::vector<TClientPush>& pushes) {
    std::erase_if(pushes, [](const TClientPush& push) {
        return !push.AfterRelease && !ClientStillActive(push.Target);
    });
    std::vector<TClientPush> run;
    for (std::size_t i = 0; i < pushes.size();) {
        std::size_t end = i + 1;
        while (end < pushes.size() && SameClient(pushes[end].Target, pushes[i].Target))
            ++end;
        if (end - i == 1 || pushes[i].Target.Kind != 'V') {
            for (; i < end; ++i)
                SendPush(std::move(pushes[i]));
        } else {
            run.assign(std::make_move_iterator(pushes.begin() + static_cast<std::ptrdiff_t>(i)),
                       std::make_move_iterator(pushes.begin() + static_cast<std::ptrdiff_t>(end)));
            SendPushesTogether(run);
        }
        i = end;
    }
}

// Pushes that may wait per client; beyond it value pushes fold into waiting ones.
constexpr std::size_t kPushesPerClient = 4 * QueueCapacity;
// A quitting engine gives up unanswered calls after a moment (OutgoingCall.h);
// this bounds the wait for what is left.
constexpr auto kStopDrainLimit = std::chrono::milliseconds(200);
// Pushes go out at once while they come slowly; faster than eight in a row,
// a client gets one call each 20 ms with all that waits for it (at most 64
// pushes): it pays per call fifty times a second at most, not per value,
// and still sees each value before its next 40 ms tick but one.
constexpr TClientSenders::TThread::TBatching kPushBatching{64, 8, std::chrono::milliseconds(20)};

TClientSenders& Senders() {
    static TClientSenders senders(SendPushes, kPushBatching, kPushesPerClient, kStopDrainLimit);
    return senders;
}

void PostPush(const TClientTarget& target, const std::string& method, XmlRpcValue params,
              std::string mergeKey = {}, bool afterRelease = false) {
    Senders().Post({target, method, std::move(params), afterRelease, std::move(mergeKey)});
}

void PostVisuVal(const std::string& text, int index, const TClientTarget& target, bool afterRelease) {
    if (target.Kind != 'V') return;
    XmlRpcValue params;
    params[0] = index;
    params[1] = text;
    PostPush(target, "setvisuval", std::move(params), {}, afterRelease);
}

// Sends text with index to every slot that is still active; messages about
// objects (the index is an object's) only to clients whose user may read it.
void SendToEveryClient(const std::vector<std::pair<int, std::string>>& messages, bool aboutObjects) {
    if (messages.empty()) return;
    const std::vector<TClientTarget> targets = ActiveClientTargets();
    for (const auto& [index, text] : messages)
        for (const TClientTarget& target : targets)
            if (!aboutObjects || target.MaySee(index)) rpcSetVisuVal(text, index, target);
}

} // namespace

bool ClientStillActive(const TClientTarget& target) {
    TReadingHold lock(VisuClientLock);
    const TVisuClientSlot& slot = VisuClientSlots[target.Slot];
    return Pushable(slot) && slot.Address == target.Address && slot.Port == target.Port &&
           slot.PushPath == target.Path;
}

std::vector<TClientTarget> ActiveClientTargets() {
    std::vector<TClientTarget> targets;
    TReadingHold lock(VisuClientLock);
    for (int i = 0; i < VisuClientSlotCount; ++i) {
        const TVisuClientSlot& slot = VisuClientSlots[i];
        if (Pushable(slot))
            targets.push_back({i, slot.Address, slot.Port, slot.Kind, slot.PushPath, slot.PushObjects});
    }
    return targets;
}

void rpcSetVisuVal(const std::string& text, int index, const TClientTarget& target) {
    PostVisuVal(text, index, target, false);
}

std::string ClientValueText(const TQueueEntry& entry) {
    const std::string text = entry.Value.Text.value_or(std::string());
    if (entry.Value.Type == TRtValueType::rvText || entry.SendMode == smMultiPart) return '"' + text + '"';
    return text;
}

void pushEntryToVisuClient(const TQueueEntry& entry, const TClientTarget& target,
                           const std::string& objectName, int lastOrigin) {
    XmlRpcValue params;
    const std::string mergeKey = "D" + IntToCStr(entry.Index);
    if (target.Kind == 'V') {
        params[0] = static_cast<int>(entry.Index);
        params[1] = "D" + ClientValueText(entry);
        PostPush(target, "setvisuval", std::move(params), mergeKey);
        return;
    }
    std::string text = ClientValueText(entry);
    if (target.Port == kOriginPort) text += "&" + IntToCStr(lastOrigin);
    params[0] = objectName;
    params[1] = text;
    PostPush(target, "objevent", std::move(params), mergeKey);
}

void pushVisibilityChanges() {
    std::vector<int> indices;
    if (!TakeVisibilityChanges(indices)) return;
    std::vector<std::pair<int, std::string>> messages;
    {
        std::shared_lock lock(EngineLock);
        for (int index : indices) {
            TRtObject* object = ObjectAt(index);
            if (!object) continue;
            const int flags = TakeClientFlags(*object);
            std::string text = "V";
            if (flags & cfVisuQueued) text += "VI=" + IntToCStr(ObjectVisibility(*object));
            if (text.size() > 1) messages.emplace_back(object->Index, std::move(text));
        }
    }
    SendToEveryClient(messages, true);
}

void pushInfoTexts() {
    std::vector<std::string> texts;
    if (!TakeVisuTexts(texts)) return;
    std::vector<std::pair<int, std::string>> messages;
    for (std::string& text : texts)
        if (!text.empty()) messages.emplace_back(-1, "I" + std::move(text));
    SendToEveryClient(messages, false);
}

void pushDeviceStates() {
    std::vector<std::pair<int, std::string>> messages;
    {
        std::shared_lock lock(EngineLock);
        for (const auto& device : DevTable) {
            if (!device || device->StatusChanged.load() == 0) continue;
            const int owner = device->Owner ? device->Owner->Index : -1;
            messages.emplace_back(owner, "SDS=" + IntToCStr(device->StatusBits.load()));
            device->StatusChanged.store(0);
        }
    }
    SendToEveryClient(messages, true);
}

void PushClientChanges() {
    if (VisibilityChangesPending()) pushVisibilityChanges();
    if (VisuTextsPending()) pushInfoTexts();
    if (DeviceStatusChanged.load()) pushDeviceStates();
}

void pushEngineEnd() {
    // The slots are free at once; the end still reaches each client after
    // what was posted to it before. Slots that get no pushes (no proved user
    // yet) are freed without it.
    const std::vector<TClientTarget> targets = ActiveClientTargets();
    for (const TClientTarget& target : targets)
        PostVisuVal("IE", -2, target, true);
    std::lock_guard lock(VisuClientLock);
    KeepRightsOfProvedSlots(); // the users keep their rights while stopped
    PendingSignOns.clear();    // a sign-on proves within the run it was answered in
    for (const TClientTarget& target : targets) {
        TVisuClientSlot& slot = VisuClientSlots[target.Slot];
        if (slot.Address != target.Address || slot.Port != target.Port) continue; // signed on anew meanwhile
        slot.Active = false;
        slot.Port = 0;
    }
    for (TVisuClientSlot& slot : VisuClientSlots)
        if (slot.Active && !Pushable(slot)) {
            slot.Active = false;
            slot.Port = 0;
        }
    VisuClientCount = 0;
}

bool WaitClientPushesSent(std::chrono::milliseconds timeout) {
    return Senders().WaitIdle(timeout);
}

void StopClientSenders() {
    Senders().Stop();
}
