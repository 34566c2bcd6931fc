/*
 * Exercises the queue that carries device reports and set requests from many writer threads to the
 * one place that applies them, ProcessInputQueue. A busy flag guards the queue: writers retry for
 * it and for a free slot, while the drain gives up at once and leaves the entries for a later
 * call. The tests cover a concurrent run, the full and the busy queue, what the writers store or
 * reject, and what stays in a slot after it was processed.
 */
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/reports/InputProcessing.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Queues.h"
#include "testsupport/engine/ValuesProject.h"

namespace {

using VT = TRtValueType;

class InputQueueTest : public ValuesProject {
protected:
    void SetUp() override {
        ValuesProject::SetUp();
        AllocInputQueue(QueueCapacity);
        DeviceStatusChanged = false;
    }
    void TearDown() override {
        FreeQueues();
        ValuesProject::TearDown();
    }
    // LastIndex is the index of the newest entry and -1 for an empty queue, so adding one gives
    // the number of entries.
    static int Pending() { return InputQueue.LastIndex.load() + 1; }
    static const TQueueEntry& Entry(int i) { return InputQueue.Entries[static_cast<std::size_t>(i)]; }
};

// Reports from several threads while the engine cycle drains: every report
// that was accepted reaches its object, in order per device.
TEST_F(InputQueueTest, WritersOnSeveralThreadsAndTheDrain) {
    constexpr int kThreads = 6;
    constexpr int kReports = 400;
    for (int t = 0; t < kThreads; ++t) {
        TRtObject& o = AddValueObject("Zaehler" + std::to_string(t), VT::rvInt);
        TRtDevice& d = AddDevice(o);
        d.Address = "DEVICE0000" + std::to_string(t) + ":1";
        d.Datapoint = "STATE";
        d.InterfaceKind = 6000;
        // Starts with an error bit so that the final check for exactly the low battery bit shows
        // that the old bit is gone.
        d.StatusBits = dsCommunicationError;
    }
    // Added after the six counters, which therefore keep the indexes 0 to 5 that the checks use.
    TRtObject& target = AddValueObject("Ziel", VT::rvInt);
    AllocLists();

    std::atomic<int> accepted{0};
    std::atomic<int> writersLeft{kThreads + 1};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t, &accepted, &writersLeft] {
            const std::string address = "DEVICE0000" + std::to_string(t) + ":1";
            for (int i = 1; i <= kReports; ++i) {
                if (PutDeviceValueEvent(address, "STATE", TRtValue::MakeInt(i), 2001, 6000)) ++accepted;
                // The last status report follows the value 400 of the same thread. As order is
                // kept per device, its bit has to be the one left at the end.
                if (i % 50 == 0) PutDeviceStatusEvent(6000, address, dsLowBattery, 2001);
            }
            --writersLeft;
        });
    writers.emplace_back([&] {
        for (int i = 1; i <= kReports; ++i)
            if (PutSetRequest(11, target.Index, "", Text(std::to_string(i)))) ++accepted;
        --writersLeft;
    });
    std::thread execution([&] {
        // The writers are checked before the queue: once none is left, no entry can be added, so
        // an empty queue then means that all is done. The other order could miss an entry put in
        // between.
        while (writersLeft.load() > 0 || !InputQueue.Empty()) {
            ProcessInputQueue();
            // The pause leaves the busy flag free for the writers between two drains.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (auto& w : writers)
        w.join();
    execution.join();

    // Seven writers with 400 reports each make 2800 entries, more than the 1024 slots, so writers
    // may have to wait for the drain but must not lose a report.
    EXPECT_EQ(accepted.load(), (kThreads + 1) * kReports);
    // Every accepted report changed its object once (each value differs from the last).
    EXPECT_EQ(static_cast<int>(AppEntries().size()), accepted.load());
    for (int t = 0; t < kThreads; ++t) {
        const TRtObject& o = *ObjTable[static_cast<std::size_t>(t)];
        EXPECT_EQ(o.ValueVar->Value.Int(), kReports);
        EXPECT_EQ(o.Device->StatusBits.load(), dsLowBattery); // the last status report after the last value
    }
    EXPECT_EQ(target.ValueVar->Value.Int(), kReports);
    EXPECT_TRUE(DeviceStatusChanged.load());
    EXPECT_EQ(Pending(), 0);
}

TEST_F(InputQueueTest, FullQueueAcceptsThe1024thEntryAndThenGivesUp) {
    for (int i = 0; i < QueueCapacity; ++i)
        ASSERT_TRUE(PutDeviceValueEvent("A", "STATE", TRtValue::MakeInt(i), 0, 6000));
    // The index counts from 0, so 1023 stands for 1024 entries.
    EXPECT_EQ(InputQueue.LastIndex.load(), 1023);
    EXPECT_FALSE(PutDeviceValueEvent("A", "STATE", TRtValue::MakeInt(1), 0, 6000)); // about 1 s of retries
    // The small retry setting replaces the long default wait. Set requests are turned away by a
    // full queue just like device values.
    EXPECT_FALSE(PutSetRequest(5, 0, "", Text("1"), TQueueRetry{3, 1}));
    EXPECT_EQ(InputQueue.LastIndex.load(), 1023);
    // A writer that gives up has to hand back the flag, or neither the drain nor another writer
    // could get in again.
    EXPECT_FALSE(InputQueue.IsBusy());
}

TEST_F(InputQueueTest, WriterWaitsForTheBusyFlag) {
    ASSERT_TRUE(InputQueue.TakeBusy());
    // The flag is released by a thread other than the one that took it, so it is not bound to an
    // owner as a mutex is. The put below has to keep trying for about 40 ms.
    std::thread holder([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        InputQueue.ReleaseBusy();
    });
    EXPECT_TRUE(PutDeviceValueEvent("A", "STATE", TRtValue::MakeInt(1), 0, 6000));
    holder.join();
    EXPECT_EQ(Pending(), 1);

    ASSERT_TRUE(InputQueue.TakeBusy());
    // Nobody releases the flag this time, so the two tries run out and the queue stays as it was.
    EXPECT_FALSE(PutSetRequest(5, 0, "", Text("1"), TQueueRetry{2, 1}));
    InputQueue.ReleaseBusy();
    EXPECT_EQ(Pending(), 1);
}

TEST_F(InputQueueTest, WhatTheWritersPut) {
    struct {
        const char* name;
        bool queued;
        std::function<bool()> put;
        const char* address;
        // Device values carry -1 here, while a status report stores its status bits in this field,
        // such as 2 or 4.
        int index;
    } const cases[] = {
        {"value", true,
         [] { return PutDeviceValueEvent("ABC:1", "LEVEL", TRtValue::MakeDouble(0.5), 7, 6000); }, "ABC:1",
         -1},
        {"empty address", false,
         [] { return PutDeviceValueEvent("", "LEVEL", TRtValue::MakeInt(1), 0, 6000); }, "", 0},
        {"CONNECTED", false,
         [] { return PutDeviceValueEvent("ABC:1", "CONNECTED", TRtValue::MakeBool(true), 0, 6000); }, "", 0},
        {"central status cut", true, [] { return PutDeviceStatusEvent(6000, "ABC0012345:3", 2, 3); },
         "ABC0012345", 2},
        {"central status without ':'", false, [] { return PutDeviceStatusEvent(6000, "ABC0012345", 2, 3); },
         "", 0},
        {"central status ':' first", false, [] { return PutDeviceStatusEvent(6000, ":3", 2, 3); }, "", 0},
        {"FHZ status whole", true, [] { return PutDeviceStatusEvent(2000, "HMS:1234", 4, 1); }, "HMS:1234",
         4},
        {"long address cut", true,
         [] {
             // Texts that are too long are shortened, not rejected: the address to the text given
             // below, the datapoint to 32 characters.
             return PutDeviceValueEvent(std::string(40, 'a'), std::string(40, 'd'), TRtValue::MakeInt(1), 0,
                                        6000);
         },
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", -1},
    };
    for (const auto& c : cases) {
        const int before = Pending();
        EXPECT_EQ(c.put(), c.queued) << c.name;
        // Nothing drains the queue between the cases, so each accepted one adds exactly one entry
        // and a rejected one adds none.
        ASSERT_EQ(Pending(), before + (c.queued ? 1 : 0)) << c.name;
        if (!c.queued) continue;
        const TQueueEntry& e = Entry(Pending() - 1);
        EXPECT_EQ(e.Address, c.address) << c.name;
        EXPECT_EQ(e.Index, c.index) << c.name;
    }
    // Only accepted cases take a slot: 0 is the value, 1 the central status, 2 the FHZ status and
    // 3 the long address.
    EXPECT_EQ(Entry(0).EntryKind, qkDeviceValue);
    EXPECT_EQ(Entry(0).Datapoint, "LEVEL");
    EXPECT_EQ(Entry(0).Port, 7);
    EXPECT_EQ(Entry(0).InterfaceKind, 6000);
    EXPECT_EQ(Entry(1).EntryKind, qkDeviceStatus);
    EXPECT_EQ(Entry(3).Datapoint, std::string(32, 'd'));
}

TEST_F(InputQueueTest, ClearDeviceStatusBitsByAddressBase) {
    struct {
        const char* address;
        std::uint8_t bits;
        std::uint8_t after;
        bool changed;
    } const devices[] = {
        {"ABC0012345:1", 2 | 4, 4, true}, {"ABC0012345:2", 2, 0, true},  {"ABC0012345", 2, 0, true},
        {"ABC0012345:3", 4, 4, false},    {"XYZ0012345:1", 2, 2, false}, {":ABC0012345", 2, 2, false},
    };
    TRtObject& o = AddValueObject("O", VT::rvInt);
    for (const auto& d : devices) {
        TRtDevice& device = AddDevice(o);
        device.Address = d.address;
        device.StatusBits = d.bits;
    }
    ClearDeviceStatusBits("ABC0012345:1", 2);
    for (int i = 0; i < DevCount(); ++i) {
        EXPECT_EQ(DevTable[static_cast<std::size_t>(i)]->StatusBits.load(), devices[i].after)
            << devices[i].address;
        EXPECT_EQ(DevTable[static_cast<std::size_t>(i)]->StatusChanged.load() != 0, devices[i].changed)
            << devices[i].address;
    }
    EXPECT_TRUE(DeviceStatusChanged.load());
    DeviceStatusChanged = false;
    ClearDeviceStatusBits("NOTHING:1", 2);
    // The global flag is raised even when no address matches.
    EXPECT_TRUE(DeviceStatusChanged.load());

    SetDeviceEventBits(o.Index, 8);
    // The new bit joins those already there. The 2 comes from a device that the clearing did not
    // match, so o.Device is not the first one added, which was left with 4.
    EXPECT_EQ(o.Device->StatusBits.load(), 2 | 8);
    SetDeviceEventBits(99, 8); // no such object: nothing
}

TEST_F(InputQueueTest, LongTextsAreReleasedShortOnesStay) {
    PutDeviceValueEvent("X", "STATE", Text(std::string(20, 'l')), 0, 6000);
    PutDeviceValueEvent("X", "STATE", Text(std::string(10, 's')), 0, 6000);
    ProcessInputQueue();
    // Processed slots are not wiped: only the text of 20 characters is given up, while the one of
    // 10 stays in its slot although the queue counts as empty.
    EXPECT_FALSE(Entry(0).Value.Text.has_value());
    ASSERT_TRUE(Entry(1).Value.Text.has_value());
    EXPECT_EQ(*Entry(1).Value.Text, std::string(10, 's'));
    EXPECT_EQ(Pending(), 0);
    // Reuses slot 0, whose text was already released, and must not bring one back.
    PutDeviceStatusEvent(2000, "X", 4, 0); // a status entry keeps the slot's value
    EXPECT_FALSE(Entry(0).Value.Text.has_value());
}

TEST_F(InputQueueTest, DrainSkipsABusyQueue) {
    PutDeviceValueEvent("X", "STATE", TRtValue::MakeInt(1), 0, 6000);
    ASSERT_TRUE(InputQueue.TakeBusy());
    // Must return at once instead of waiting for the flag. The entry is not lost; it is processed
    // by the next call after the release.
    ProcessInputQueue();
    EXPECT_EQ(Pending(), 1);
    InputQueue.ReleaseBusy();
    ProcessInputQueue();
    EXPECT_EQ(Pending(), 0);
    EXPECT_FALSE(InputQueue.IsBusy());
}

} // namespace
