#pragma once
// Value calls that their peer did not answer (the central was down or
// silent), kept so the device still gets its newest value once the peer
// answers again. Owned by the device-call thread: only it calls these.
//
// One call is kept per device and datapoint (the newest), at most
// kMaxHeldCalls in all (the oldest goes first) and for at most kMaxHeldAge:
// a command older than that is given up rather than run late.

#include "engine/core/Queues.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

inline constexpr std::size_t kMaxHeldCalls = 4096;
inline constexpr std::chrono::seconds kMaxHeldAge{60};

// Same device and datapoint: the later call makes the earlier one pointless.
bool SameDeviceDatapoint(const TQueueEntry& a, const TQueueEntry& b);
bool SameDevice(const TQueueEntry& a, const TQueueEntry& b);

class THeldDeviceCalls {
public:
    using Clock = std::chrono::steady_clock;
    // Sends one call held since then; true when the peer answered.
    using TSend = std::function<bool(const TQueueEntry& entry, Clock::time_point since)>;

    // Keeps a call that was not answered, replacing a held one of the same
    // device and datapoint.
    void Hold(TQueueEntry entry, Clock::time_point now);
    // Before a new call: held calls of the same datapoint are dropped (the new
    // one replaces them), those of other datapoints of the same device are
    // sent first. False when one of them was not answered (it stays held).
    bool SendBefore(const TQueueEntry& next, Clock::time_point now, const TSend& send);
    // The peer answered: sends every held call in the order they were held;
    // stops at the first that is not answered (it and the rest stay held).
    void SendAll(Clock::time_point now, const TSend& send);

    std::size_t Count() const { return held_.size(); }
    // A call to the device at address ('@' in front or not) for datapoint is held.
    bool HoldsFor(std::string_view address, std::string_view datapoint) const;
    // Calls given up since the last look (too old, or beyond kMaxHeldCalls).
    std::size_t TakeGivenUp();

private:
    struct THeld {
        TQueueEntry Entry;
        Clock::time_point Since;
    };
    void DropExpired(Clock::time_point now);

    std::vector<THeld> held_; // in the order held
    std::size_t givenUp_ = 0;
};
