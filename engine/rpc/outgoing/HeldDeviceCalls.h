#pragma once
// Value calls that their peer did not answer (the central was down or
// silent), kept so the device still gets its newest value once the peer
// answers again. Owned by the device-call thread: only it calls these,
// except NoteReported (any thread).
//
// One call is kept per device and datapoint (the newest), at most
// kMaxHeldCalls in all (the oldest goes first) and for at most kMaxHeldAge:
// a command older than that is given up rather than run late.
//
// While a call is held, the last value the central reports for its address
// and datapoint is kept beside it (at most one per held call), so its
// delivery can tell whether it overwrote a value the device reported.

#include "common/xmlrpc/XmlRpcValue.h"
#include "engine/core/Queues.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kMaxHeldCalls = 4096;
inline constexpr std::chrono::seconds kMaxHeldAge{60};

// Same device and datapoint: the later call makes the earlier one pointless.
bool SameDeviceDatapoint(const TQueueEntry& a, const TQueueEntry& b);
bool SameDevice(const TQueueEntry& a, const TQueueEntry& b);

// A reported value differs from the one a call wrote: both scalars (a
// boolean as 0/1) or both strings, and not equal. Other types never differ.
bool ReportedValueDiffers(const XmlRpc::XmlRpcValue& reported, const XmlRpc::XmlRpcValue& written);
// "true", "3", "0.5", "\"text\"": a scalar value for a log line.
std::string ReportedValueText(const XmlRpc::XmlRpcValue& value);

class THeldDeviceCalls {
public:
    using Clock = std::chrono::steady_clock;
    // Sends one call held since then; true when the peer answered. reported:
    // the last value the central reported for it while it was held (null: none).
    using TSend = std::function<bool(const TQueueEntry& entry, Clock::time_point since,
                                     const XmlRpc::XmlRpcValue* reported)>;

    // What a call was when first not answered: its line ("setValue A STATE ->
    // host:port (the central)"), and the address and name the central reports
    // its value by (empty name: no single value, nothing kept).
    struct TNote {
        std::string Call;
        std::string Address;
        std::string Name;
    };
    // A call given up: its line, how long it was held, and why.
    struct TGivenUp {
        std::string Call;
        Clock::duration HeldFor{};
        bool TooMany = false; // else too old
    };

    // Keeps a call that was not answered, replacing a held one of the same
    // device and datapoint.
    void Hold(TQueueEntry entry, Clock::time_point now, TNote note = {});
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
    std::vector<TGivenUp> TakeGivenUp();

    // Any thread: the central reported value for address (with '@' or not)
    // and name; kept when a call for them is held.
    void NoteReported(std::string_view address, std::string_view name, const XmlRpc::XmlRpcValue& value);

private:
    struct THeld {
        TQueueEntry Entry;
        Clock::time_point Since;
        TNote Note;
    };
    // Reports kept for held calls, by address and name; Holds counts the
    // held calls with that key (two interfaces may name the same address).
    struct TReport {
        std::size_t Holds = 0;
        std::optional<XmlRpc::XmlRpcValue> Value;
    };

    void DropExpired(Clock::time_point now);
    void GiveUp(const THeld& h, Clock::time_point now, bool tooMany);
    void Watch(const THeld& h);
    void Unwatch(const THeld& h);
    std::optional<XmlRpc::XmlRpcValue> Reported(const THeld& h) const;
    bool SendOne(const THeld& h, const TSend& send);

    std::vector<THeld> held_; // in the order held
    std::vector<TGivenUp> givenUp_;

    mutable std::mutex reportsMutex_; // leaf: guards reports_, never held across a call
    std::map<std::string, TReport, std::less<>> reports_;
};
