// Value calls the central did not answer: held per device and datapoint,
// sent again once it answers (those of a device before its next call), and
// given up when too old or too many.
#include "engine/rpc/outgoing/HeldDeviceCalls.h"

#include <gtest/gtest.h>

#include <atomic>

#include <string>
#include <thread>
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
        return [this](const TQueueEntry& e, Clock::time_point, const XmlRpc::XmlRpcValue*) {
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
    EXPECT_TRUE(held.TakeGivenUp().empty());
}

TEST(HeldDeviceCalls, OldAndSurplusCallsAreGivenUp) {
    THeldDeviceCalls held;
    const Clock::time_point t0 = Clock::now();
    held.Hold(Call("OLD", "STATE", 1), t0,
              {"setValue OLD STATE -> 127.0.0.1:2001 (the central)", "OLD", "STATE"});
    held.Hold(Call("NEW", "STATE", 2), t0 + kMaxHeldAge);
    Central central;
    held.SendAll(t0 + kMaxHeldAge + std::chrono::seconds(1), central.Send());
    EXPECT_EQ(central.got, (std::vector<std::string>{"NEW.STATE=2"}));
    const auto old = held.TakeGivenUp();
    ASSERT_EQ(old.size(), 1U);
    EXPECT_EQ(old[0].Call, "setValue OLD STATE -> 127.0.0.1:2001 (the central)");
    EXPECT_FALSE(old[0].TooMany);
    EXPECT_EQ(old[0].HeldFor, kMaxHeldAge + std::chrono::seconds(1));
    EXPECT_TRUE(held.TakeGivenUp().empty()); // said once

    for (std::size_t i = 0; i <= kMaxHeldCalls; ++i)
        held.Hold(Call("D" + std::to_string(i), "STATE", 1), t0);
    EXPECT_EQ(held.Count(), kMaxHeldCalls);
    const auto surplus = held.TakeGivenUp();
    ASSERT_EQ(surplus.size(), 1U); // the oldest, D0
    EXPECT_TRUE(surplus[0].TooMany);
    central.got.clear();
    held.SendAll(t0, central.Send());
    EXPECT_EQ(central.got.front(), "D1.STATE=1");
}

using XmlRpc::XmlRpcValue;

// What a delivery was told the device reported while its call was held.
struct ReportSeen {
    std::vector<std::string> got; // "A.STATE=1 over false", or "=1" alone without a report
    THeldDeviceCalls::TSend Send() {
        return [this](const TQueueEntry& e, Clock::time_point, const XmlRpcValue* reported) {
            got.push_back(Text(e) + (reported ? " over " + ReportedValueText(*reported) : std::string()));
            return true;
        };
    }
};

THeldDeviceCalls::TNote NoteFor(const std::string& address, const std::string& name) {
    return {"setValue " + address + " " + name + " -> 127.0.0.1:2001 (the central)", address, name};
}

TEST(HeldDeviceCalls, TheLastValueReportedWhileHeldGoesWithTheDelivery) {
    THeldDeviceCalls held;
    const Clock::time_point t0 = Clock::now();
    held.NoteReported("A", "STATE", XmlRpcValue(false)); // before the hold: not kept
    held.Hold(Call("@A", "STATE", 1), t0, NoteFor("A", "STATE"));
    held.Hold(Call("B", "STATE", 1), t0, NoteFor("B", "STATE"));
    held.NoteReported("@A", "STATE", XmlRpcValue(true));
    held.NoteReported("A", "STATE", XmlRpcValue(false)); // the last one counts
    held.NoteReported("A", "LEVEL", XmlRpcValue(0.5));   // no call held for it
    ReportSeen seen;
    held.SendAll(t0, seen.Send());
    EXPECT_EQ(seen.got, (std::vector<std::string>{"@A.STATE=1 over false", "B.STATE=1"}));

    // Delivered: later reports (the central's own report of the set) are not kept.
    held.NoteReported("A", "STATE", XmlRpcValue(true));
    held.Hold(Call("A", "STATE", 0), t0, NoteFor("A", "STATE"));
    seen.got.clear();
    held.SendAll(t0, seen.Send());
    EXPECT_EQ(seen.got, (std::vector<std::string>{"A.STATE=0"}));
}

TEST(HeldDeviceCalls, AReportedValueDiffersOnlyWhenItSurelyDoes) {
    struct Case {
        XmlRpcValue reported, written;
        bool differs;
    };
    const Case cases[] = {
        {XmlRpcValue(false), XmlRpcValue(true), true}, {XmlRpcValue(true), XmlRpcValue(true), false},
        {XmlRpcValue(1), XmlRpcValue(true), false},    {XmlRpcValue(0.5), XmlRpcValue(0.5), false},
        {XmlRpcValue(0.25), XmlRpcValue(0.5), true},   {XmlRpcValue(3), XmlRpcValue(3.0), false},
        {XmlRpcValue("on"), XmlRpcValue("off"), true}, {XmlRpcValue("on"), XmlRpcValue("on"), false},
        {XmlRpcValue("1"), XmlRpcValue(1), false},     {XmlRpcValue(), XmlRpcValue(true), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportedValueDiffers(c.reported, c.written), c.differs)
            << ReportedValueText(c.reported) << " / " << ReportedValueText(c.written);
    EXPECT_EQ(ReportedValueText(XmlRpcValue(0.5)), "0.5");
    EXPECT_EQ(ReportedValueText(XmlRpcValue("on")), "\"on\"");
}

// Reports come on the served "event" thread while the device-call thread
// holds, delivers and gives up calls; the kept reports end with the calls.
TEST(HeldDeviceCalls, ReportsFromAnotherThreadMeetDeliveries) {
    THeldDeviceCalls held;
    std::atomic<bool> done{false};
    std::thread events([&] {
        for (int i = 0; !done.load(); ++i)
            held.NoteReported("D" + std::to_string(i % 8), "STATE", XmlRpcValue(i % 2 == 0));
    });
    const Clock::time_point t0 = Clock::now();
    int reportedDeliveries = 0;
    const THeldDeviceCalls::TSend send = [&](const TQueueEntry&, Clock::time_point, const XmlRpcValue* r) {
        reportedDeliveries += r ? 1 : 0;
        return true;
    };
    for (int round = 0; round < 2000 || (reportedDeliveries == 0 && round < 200000); ++round) {
        for (int d = 0; d < 8; ++d)
            held.Hold(Call("D" + std::to_string(d), "STATE", 1), t0,
                      NoteFor("D" + std::to_string(d), "STATE"));
        held.SendAll(t0, send);
    }
    done.store(true);
    events.join();
    EXPECT_GT(reportedDeliveries, 0);
    EXPECT_EQ(held.Count(), 0U);
}

} // namespace
