#include "client/live/ValueOutbox.h"

#include "client/model/ChangeList.h"

#include <algorithm>

namespace lumara {

TValueOutbox::TValueOutbox(const PSObjList& objects, Sender sender, Gate gate, QObject* parent)
    : QObject(parent), objects_(objects), sender_(std::move(sender)), gate_(std::move(gate)) {}

void TValueOutbox::post(const TPSObj& obj) {
    if (!obj.NewValue) return;
    keep(obj.ObjIdx);
    sendWaiting();
}

void TValueOutbox::keep(int at) {
    if (std::find(waiting_.begin(), waiting_.end(), at) == waiting_.end()) waiting_.push_back(at);
}

void TValueOutbox::clear() {
    waiting_.clear();
    busyTries_.clear();
}

void TValueOutbox::sendWaiting() {
    // a running send or a shut gate: the values wait (the send's end, the flow's
    // end or the tick sends them)
    if (sending() || (gate_.open && !gate_.open())) return;
    std::vector<OutboxValue> sending;
    for (const int at : waiting_) {
        if (at < 0 || at >= static_cast<int>(objects_.size())) continue;
        const TPSObj& obj = *objects_[static_cast<std::size_t>(at)];
        if (obj.NewValue && obj.ObjIdx == at) sending.push_back({obj.ObjIdx, obj.ObjIdxMain, SendValueText(obj)});
    }
    waiting_.clear();
    if (sending.empty()) return;
    const std::vector<OutboxValue> copy = sending;
    const bool started =
        sender_.start(std::move(sending), [this](const std::vector<OutboxValue>& values, bool timedOut) {
            sent(values, timedOut);
        });
    if (!started)
        for (const OutboxValue& value : copy)
            keep(value.objIdx);
}

void TValueOutbox::sent(const std::vector<OutboxValue>& values, bool timedOut) {
    // what was stored meanwhile keeps its place after these
    const std::vector<int> later = std::move(waiting_);
    waiting_.clear();
    if (gate_.connected && !gate_.connected()) {
        // the connection ended meanwhile: everything waits for the next one
        for (const OutboxValue& value : values)
            keep(value.objIdx);
        for (const int at : later)
            keep(at);
        return;
    }
    int failure = 1;
    bool busy = false;
    std::size_t i = 0;
    for (; i < values.size(); ++i) {
        const OutboxValue& value = values[i];
        const int at = value.objIdx;
        TPSObj* obj = at >= 0 && at < static_cast<int>(objects_.size()) ? objects_[static_cast<std::size_t>(at)].get()
                                                                        : nullptr;
        if (obj && obj->ObjIdx != at) obj = nullptr;
        const bool unchanged = obj && obj->NewValue && SendValueText(*obj) == value.text;
        const int result = timedOut ? -1 : value.result;
        if (result >= 1) {
            if (unchanged) obj->NewValue = false;
            busyTries_.erase(at);
        } else if (result == kBusy) {
            // the engine's queue was full: the value waits for a later tick, a bounded number of times
            if (++busyTries_[at] >= kBusyTries) {
                if (unchanged) obj->NewValue = false;
                busyTries_.erase(at);
            } else {
                keep(at);
                busy = true;
            }
        } else {
            if (result == 0 && unchanged) obj->NewValue = false;
            failure = result;
            break;
        }
    }
    // the values after a failure were not sent: they wait as well
    for (++i; i < values.size(); ++i)
        keep(values[i].objIdx);
    for (const int at : later)
        keep(at);
    if (failure != 1) {
        emit refused(failure);
        return;
    }
    // a busy engine is asked again at the next tick, anything else at once
    if (!busy) sendWaiting();
}

} // namespace lumara
