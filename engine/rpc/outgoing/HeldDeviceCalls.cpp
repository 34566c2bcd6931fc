#include "engine/rpc/outgoing/HeldDeviceCalls.h"

#include <algorithm>
#include <utility>

bool SameDevice(const TQueueEntry& a, const TQueueEntry& b) {
    return a.InterfaceIndex == b.InterfaceIndex && a.InterfaceKind == b.InterfaceKind && a.Port == b.Port &&
           a.Address == b.Address;
}

bool SameDeviceDatapoint(const TQueueEntry& a, const TQueueEntry& b) {
    return SameDevice(a, b) && a.Datapoint == b.Datapoint;
}

void THeldDeviceCalls::DropExpired(Clock::time_point now) {
    const auto old = std::remove_if(held_.begin(), held_.end(),
                                    [now](const THeld& h) { return now - h.Since > kMaxHeldAge; });
    givenUp_ += static_cast<std::size_t>(held_.end() - old);
    held_.erase(old, held_.end());
}

void THeldDeviceCalls::Hold(TQueueEntry entry, Clock::time_point now) {
    std::erase_if(held_, [&entry](const THeld& h) { return SameDeviceDatapoint(h.Entry, entry); });
    held_.push_back({std::move(entry), now});
    if (held_.size() > kMaxHeldCalls) {
        held_.erase(held_.begin());
        ++givenUp_;
    }
}

bool THeldDeviceCalls::SendBefore(const TQueueEntry& next, Clock::time_point now, const TSend& send) {
    if (held_.empty()) return true;
    DropExpired(now);
    std::erase_if(held_, [&next](const THeld& h) { return SameDeviceDatapoint(h.Entry, next); });
    for (auto it = held_.begin(); it != held_.end();) {
        if (!SameDevice(it->Entry, next)) {
            ++it;
            continue;
        }
        if (!send(it->Entry, it->Since)) return false;
        it = held_.erase(it);
    }
    return true;
}

void THeldDeviceCalls::SendAll(Clock::time_point now, const TSend& send) {
    DropExpired(now);
    while (!held_.empty()) {
        if (!send(held_.front().Entry, held_.front().Since)) return;
        held_.erase(held_.begin());
    }
}

bool THeldDeviceCalls::HoldsFor(std::string_view address, std::string_view datapoint) const {
    const auto bare = [](std::string_view a) { return a.starts_with('@') ? a.substr(1) : a; };
    return std::any_of(held_.begin(), held_.end(), [&](const THeld& h) {
        return h.Entry.Datapoint == datapoint && bare(h.Entry.Address) == bare(address);
    });
}

std::size_t THeldDeviceCalls::TakeGivenUp() {
    return std::exchange(givenUp_, 0);
}
