// Value calls the central did not answer: held per device and datapoint,
// sent again once it answers (those of a device before its next call), and
// given up when too old or too many.
#include "engine/rpc/outgoing/HeldDeviceCalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Clock = THeldDeviceCalls::Clock;

TQueueEntry Call(const std::string& address, const std::string& datapoint, int value) {
    TQueueEntry e;
    e.InterfaceKind = 6000;
    e.Port = 2001;
    e.Address = address;
    e.Datapoint = datapoint;
    e.Value = TRtValue::MakeInt(value);
    return e;
}

std::string Text(const TQueueEntry& e) {
    return e.Address + "." + e.Datapoint + "=" + std::to_string(e.Value.Int());
}

// Records what goes out; answers while the central is up.
struct Central {
    bool up = true;
    std::vector<std::string> got;
    THeldDeviceCalls::TSend Send() {
        return [this](const TQueueEntry& e, Clock::time_point) {
            if (up) got.push_back(Text(e));
            return up;
        };
    }
};

TEST(HeldDeviceCalls, NewestPerDatapointGoesOutWhenTheCentralAnswersAgain) {
    THeldDeviceCalls held;
    const Clock::time_point t0 = Clock::now();
    held.Hold(Call("A", "STATE", 1), t0);
    held.Hold(Call("B", "LEVEL", 5), t0);
    held.Hold(Call("A", "STATE", 2), t0); // replaces A.STATE=1
    held.Hold(Call("A", "LEVEL", 7), t0);
    EXPECT_EQ(held.Count(), 3U);
    // A read of a datapoint with a held call waits for it, with or without '@'.
    EXPECT_TRUE(held.HoldsFor("A", "LEVEL"));
    EXPECT_TRUE(held.HoldsFor("@B", "LEVEL"));
    EXPECT_FALSE(held.HoldsFor("B", "STATE"));

    Central central;
    central.up = false;
    held.SendAll(t0, central.Send());
    EXPECT_EQ(held.Count(), 3U); // still away: nothing lost

    central.up = true;
    // A's next call: its STATE replaces the held one, its LEVEL goes first.
    EXPECT_TRUE(held.SendBefore(Call("A", "STATE", 3), t0, central.Send()));
    EXPECT_EQ(central.got, (std::vector<std::string>{"A.LEVEL=7"}));
    held.SendAll(t0, central.Send());
    EXPECT_EQ(central.got, (std::vector<std::string>{"A.LEVEL=7", "B.LEVEL=5"}));
    EXPECT_FALSE(held.HoldsFor("A", "LEVEL"));
    EXPECT_EQ(held.Count(), 0U);
    EXPECT_EQ(held.TakeGivenUp(), 0U);
}

TEST(HeldDeviceCalls, OldAndSurplusCallsAreGivenUp) {
    THeldDeviceCalls held;
    const Clock::time_point t0 = Clock::now();
    held.Hold(Call("OLD", "STATE", 1), t0);
    held.Hold(Call("NEW", "STATE", 2), t0 + kMaxHeldAge);
    Central central;
    held.SendAll(t0 + kMaxHeldAge + std::chrono::seconds(1), central.Send());
    EXPECT_EQ(central.got, (std::vector<std::string>{"NEW.STATE=2"}));
    EXPECT_EQ(held.TakeGivenUp(), 1U);

    for (std::size_t i = 0; i <= kMaxHeldCalls; ++i)
        held.Hold(Call("D" + std::to_string(i), "STATE", 1), t0);
    EXPECT_EQ(held.Count(), kMaxHeldCalls);
    EXPECT_EQ(held.TakeGivenUp(), 1U); // the oldest, D0
    central.got.clear();
    held.SendAll(t0, central.Send());
    EXPECT_EQ(central.got.front(), "D1.STATE=1");
}

} // namespace
