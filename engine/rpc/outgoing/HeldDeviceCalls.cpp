/*
 * Keeps value calls for a later attempt, in the order they were held and at most one per device
 * and datapoint. A held call leaves the list when it is sent, when a newer call for the same
 * datapoint replaces it, or when it is given up for age or lack of room. While it waits, reports_
 * counts it under address and name and stores the latest value reported there, which is handed to
 * the send function. The mutex covers only reports_; held_ and givenUp_ are used without a lock,
 * so calls that touch them must not overlap.
 */
#include "engine/rpc/outgoing/HeldDeviceCalls.h"

#include <algorithm>
#include <cstdio>
#include <utility>

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

std::string_view Bare(std::string_view address) {
    return address.starts_with('@') ? address.substr(1) : address;
}

// The address loses its leading '@', so both spellings find the same entry. The line break keeps
// the two parts apart: "A" with "BC" and "AB" with "C" give different keys.
std::string ReportKey(std::string_view address, std::string_view name) {
    std::string key(Bare(address));
    key += '\n';
    key += name;
    return key;
}

std::optional<double> Number(const XmlRpcValue& v) {
    switch (v.type()) {
    case XmlRpcValueType::Boolean:
        return v.getBool() ? 1.0 : 0.0;
    case XmlRpcValueType::Int:
        return v.getInt();
    case XmlRpcValueType::Double:
        return v.getDouble();
    default:
        return std::nullopt;
    }
}

} // namespace

// Booleans and numbers are compared as doubles, so true equals 1 and 21 equals 21.0. Types that
// cannot be compared, such as a string and an integer, count as not different.
bool ReportedValueDiffers(const XmlRpcValue& reported, const XmlRpcValue& written) {
    const std::optional<double> a = Number(reported);
    const std::optional<double> b = Number(written);
    if (a && b) return *a != *b;
    if (reported.type() == XmlRpcValueType::String && written.type() == XmlRpcValueType::String)
        return reported.getString() != written.getString();
    return false;
}

std::string ReportedValueText(const XmlRpcValue& value) {
    switch (value.type()) {
    case XmlRpcValueType::Boolean:
        return value.getBool() ? "true" : "false";
    case XmlRpcValueType::Int:
        return std::to_string(value.getInt());
    case XmlRpcValueType::Double: {
        char text[32];
        // %g keeps six significant digits: 21.123456 becomes 21.1235.
        std::snprintf(text, sizeof text, "%g", value.getDouble());
        return text;
    }
    case XmlRpcValueType::String:
        return "\"" + value.getString() + "\"";
    default:
        return "(no value)";
    }
}

bool SameDevice(const TQueueEntry& a, const TQueueEntry& b) {
    return a.InterfaceIndex == b.InterfaceIndex && a.InterfaceKind == b.InterfaceKind && a.Port == b.Port &&
           a.Address == b.Address;
}

bool SameDeviceDatapoint(const TQueueEntry& a, const TQueueEntry& b) {
    return SameDevice(a, b) && a.Datapoint == b.Datapoint;
}

// Must be paired with one Unwatch per held call. Several calls can share a key, hence the count; a
// call whose note has no name is not watched.
void THeldDeviceCalls::Watch(const THeld& h) {
    if (h.Note.Name.empty()) return;
    std::lock_guard lock(reportsMutex_);
    ++reports_[ReportKey(h.Note.Address, h.Note.Name)].Holds;
}

void THeldDeviceCalls::Unwatch(const THeld& h) {
    if (h.Note.Name.empty()) return;
    std::lock_guard lock(reportsMutex_);
    const auto it = reports_.find(ReportKey(h.Note.Address, h.Note.Name));
    // The last hold takes the stored report with it, so a later watch of this key starts without a
    // value.
    if (it != reports_.end() && --it->second.Holds == 0) reports_.erase(it);
}

std::optional<XmlRpcValue> THeldDeviceCalls::Reported(const THeld& h) const {
    if (h.Note.Name.empty()) return std::nullopt;
    std::lock_guard lock(reportsMutex_);
    const auto it = reports_.find(ReportKey(h.Note.Address, h.Note.Name));
    return it == reports_.end() ? std::nullopt : it->second.Value;
}

void THeldDeviceCalls::NoteReported(std::string_view address, std::string_view name,
                                    const XmlRpcValue& value) {
    const std::string key = ReportKey(address, name);
    std::lock_guard lock(reportsMutex_);
    const auto it = reports_.find(key);
    // Only watched keys are stored, which keeps the map from growing with every report; a newer
    // report overwrites the older one.
    if (it != reports_.end()) it->second.Value = value;
}

// The report is read before the call goes out: the central's report of the
// value the call itself wrote comes after its answer and is not taken for
// the device's own.
bool THeldDeviceCalls::SendOne(const THeld& h, const TSend& send) {
    const std::optional<XmlRpcValue> reported = Reported(h);
    // The pointer is to a local copy and is valid only during this call; null means nothing was
    // reported. On false the watch stays, because the call remains held.
    if (!send(h.Entry, h.Since, reported ? &*reported : nullptr)) return false;
    Unwatch(h);
    return true;
}

void THeldDeviceCalls::GiveUp(const THeld& h, Clock::time_point now, bool tooMany) {
    Unwatch(h);
    givenUp_.push_back({h.Note.Call, now - h.Since, tooMany});
}

void THeldDeviceCalls::DropExpired(Clock::time_point now) {
    // The stable partition keeps both groups in their held order, so the list stays oldest first.
    // A call exactly kMaxHeldAge old is still kept.
    const auto old = std::stable_partition(held_.begin(), held_.end(),
                                           [now](const THeld& h) { return now - h.Since <= kMaxHeldAge; });
    for (auto it = old; it != held_.end(); ++it)
        GiveUp(*it, now, false);
    held_.erase(old, held_.end());
}

void THeldDeviceCalls::Hold(TQueueEntry entry, Clock::time_point now, TNote note) {
    // Has to run before entry is moved into the list below. Unwatching the replaced call first
    // also drops its stored report if no other call shares the key.
    std::erase_if(held_, [this, &entry](const THeld& h) {
        if (!SameDeviceDatapoint(h.Entry, entry)) return false;
        Unwatch(h);
        return true;
    });
    held_.push_back({std::move(entry), now, std::move(note)});
    Watch(held_.back());
    // Each call adds one entry, so giving up the front one, the oldest, is enough to get back to
    // the limit.
    if (held_.size() > kMaxHeldCalls) {
        GiveUp(held_.front(), now, true);
        held_.erase(held_.begin());
    }
}

bool THeldDeviceCalls::SendBefore(const TQueueEntry& next, Clock::time_point now, const TSend& send) {
    if (held_.empty()) return true;
    DropExpired(now);
    // The next call overrides a held one for the same datapoint, which is dropped unsent and not
    // listed as given up.
    std::erase_if(held_, [this, &next](const THeld& h) {
        if (!SameDeviceDatapoint(h.Entry, next)) return false;
        Unwatch(h);
        return true;
    });
    for (auto it = held_.begin(); it != held_.end();) {
        if (!SameDevice(it->Entry, next)) {
            ++it;
            continue;
        }
        // A failure ends the pass: this call and those after it stay held, while the ones already
        // sent are gone from the list.
        if (!SendOne(*it, send)) return false;
        it = held_.erase(it);
    }
    return true;
}

void THeldDeviceCalls::SendAll(Clock::time_point now, const TSend& send) {
    DropExpired(now);
    // Goes oldest first and stops at the first failure, leaving the rest for a later pass.
    while (!held_.empty()) {
        if (!SendOne(held_.front(), send)) return;
        held_.erase(held_.begin());
    }
}

bool THeldDeviceCalls::HoldsFor(std::string_view address, std::string_view datapoint) const {
    return std::any_of(held_.begin(), held_.end(), [&](const THeld& h) {
        return h.Entry.Datapoint == datapoint && Bare(h.Entry.Address) == Bare(address);
    });
}

std::vector<THeldDeviceCalls::TGivenUp> THeldDeviceCalls::TakeGivenUp() {
    // Leaves the list empty, so each given-up call is handed out once.
    return std::exchange(givenUp_, {});
}
