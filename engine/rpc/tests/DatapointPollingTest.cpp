// The polling pass and the start-up read against a reader that records what
// is asked: which datapoints of which devices, in which order, and how the
// polling thread stops and starts again (also under ThreadSanitizer).

#include "engine/rpc/outgoing/DatapointPolling.h"
#include "testsupport/RpcTestSupport.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Queues.h"
#include "engine/core/Tables.h"
#include "engine/core/jobs/Jobs.h"
#include "testsupport/HttpPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

// Builds a small device table, puts a recording reader in place of real device access and compares
// the exact list of reads with what is expected. SetUp adds six devices that differ in address,
// kind, HC or DC, so each one decides a different case. A test then installs the reader and either
// starts the polling thread and waits for it to end, or calls a read function directly. Values
// that were read land in the input queue, while the reader's own list, guarded by a mutex, also
// shows the failed reads.
class DatapointPolling : public ::testing::Test {
protected:
    void SetUp() override {
        AllocInputQueue(256);
        std::unique_lock lock(EngineLock);
        // name, address, datapoint, kind, HC=, DC=
        Add("THERMO", "ABC1234567:2", "SET_TEMPERATURE", 6000, 2, 10010);
        // Same DC as THERMO, but its address makes the reader return an empty value. After that
        // failure its TEMPERATURE and HUMIDITY are not asked for, so it adds one read where THERMO
        // adds three.
        Add("FAILING", "FAIL000001:2", "SET_TEMPERATURE", 6000, 2, 10010);
        Add("BUTTON", "BTN0000001:1", "PRESS", 6000, 2, 0);
        // HC=0 keeps this one out of every expected list. OTHER below has HC=2 and is left out as
        // well, its kind being 11000 instead of 6000.
        Add("UNPOLLED", "NOP0000001:1", "STATE", 6000, 0, 0);
        Add("OTHER", "GW:1", "STATE", 11000, 2, 0);
        // DC 10012 brings further reads on the device's own channel and one on channel 0, where
        // 10010 reads its extra values on channel 1.
        Add("WALL", "WAL0000001:1", "SET_POINT_TEMPERATURE", 6000, 2, 10012);
    }
    void TearDown() override {
        // The thread has to end first: it works on the tables and the queue freed below, and its
        // reader points into this fixture.
        StopPollThread();
        // Default settings replace the reader, whose captured pointer would otherwise outlive the
        // fixture.
        SetPollSettings();
        FreeEngineTables();
        FreeQueues();
        ResetEngineFlags();
    }
    // The caller holds EngineLock exclusively. One entry goes into each table per call, so a
    // device and its object share the same position.
    static void Add(const char* name, const char* address, const char* datapoint, int kind, int hc, int dc) {
        auto object = std::make_unique<TRtObject>();
        object->Index = ObjCount();
        object->Name = name;
        object->HC = hc;
        object->DevCode = dc;
        auto device = std::make_unique<TRtDevice>();
        device->Address = address;
        device->Datapoint = datapoint;
        device->InterfaceKind = kind;
        device->BT = 2001;
        // These links are raw pointers. They stay valid after the moves below, since moving a
        // unique_ptr leaves the object it owns where it is.
        device->Owner = object.get();
        object->Device = device.get();
        ObjTable.push_back(std::move(object));
        DevTable.push_back(std::move(device));
    }

    // Answers every read but those of addresses beginning "FAIL"; records "address datapoint".
    void UseRecordingReader(int pauseMs) {
        TPollSettings s;
        s.PauseMs = pauseMs;
        s.LargePauseMs = pauseMs;
        // Runs on the polling thread in some tests and on the test's own thread in others, hence
        // the mutex around the list.
        s.Read = [this](int, const std::string& address, int, int, const std::string& datapoint) {
            {
                std::lock_guard lock(mutex_);
                reads_.push_back(address + " " + datapoint);
            }
            return address.starts_with("FAIL") ? TRtValue() : TRtValue::MakeInt(21);
        };
        SetPollSettings(s);
    }
    std::vector<std::string> Reads() {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    // LastIndex is the position of the last filled entry and -1 when the queue is empty, so one
    // more gives the count.
    static int Queued() { return InputQueue.LastIndex.load() + 1; }

    std::mutex mutex_;
    std::vector<std::string> reads_;
};

const std::vector<std::string> kCommonReads = {
    "ABC1234567:2 SET_TEMPERATURE",
    "ABC1234567:1 TEMPERATURE",
    "ABC1234567:1 HUMIDITY",
    "FAIL000001:2 SET_TEMPERATURE",
};

TEST_F(DatapointPolling, PassReadsPolledCentralDevicesWithTheirThermostatChannels) {
    UseRecordingReader(1);
    EXPECT_EQ(startPollThread(), 1);
    ASSERT_TRUE(RpcTest::waitFor([] { return !PollThreadRunning(); }, 10000));
    std::vector<std::string> expected = kCommonReads;
    expected.insert(expected.end(),
                    {"BTN0000001:1 PRESS", "WAL0000001:1 SET_POINT_TEMPERATURE", "WAL0000001:1 TEMPERATURE",
                     "WAL0000001:1 HUMIDITY", "WAL0000001:0 OPERATING_VOLTAGE"});
    EXPECT_EQ(Reads(), expected);
    // Nine reads were made, and the one for FAIL000001:2 gave no value: 9 - 1 = 8.
    EXPECT_EQ(Queued(), 8); // every read that gave a value
    EXPECT_TRUE(PollStop.load());
}

TEST_F(DatapointPolling, StartUpReadSkipsPressAndUsesItsOwnColumn) {
    UseRecordingReader(0);
    readAllDatapointsOnce();
    std::vector<std::string> expected = kCommonReads;
    // BUTTON's PRESS is missing here, and WALL is asked for ACTUAL_TEMPERATURE where the polling
    // pass asks for TEMPERATURE.
    expected.insert(expected.end(), {"WAL0000001:1 SET_POINT_TEMPERATURE", "WAL0000001:1 ACTUAL_TEMPERATURE",
                                     "WAL0000001:1 HUMIDITY", "WAL0000001:0 OPERATING_VOLTAGE"});
    EXPECT_EQ(Reads(), expected);
    const TQueueEntry& first = InputQueue.Entries[0];
    EXPECT_EQ(first.Address, "ABC1234567:2");
    EXPECT_EQ(first.Datapoint, "SET_TEMPERATURE");
    EXPECT_EQ(first.Port, 2001);
    EXPECT_EQ(first.InterfaceKind, 6000);
    EXPECT_EQ(first.Value.Int(), 21);
}

// The read after a new registration on one port: that port's polled devices
// (port 2000 also those on no central port), not one whose held value call
// waits; that one is read once its call is answered.
TEST_F(DatapointPolling, ARegistrationReadsItsPortsDevicesButNotThoseWithAHeldCall) {
    UseRecordingReader(0);
    {
        std::unique_lock lock(EngineLock);
        // WALL was the sixth Add, so it sits at index 5. Moving it to port 2000 leaves THERMO,
        // FAILING and BUTTON as the HC=2 devices of kind 6000 on port 2001.
        DevTable[5]->BT = 2000; // WALL
        Add("LAMP", "LMP0000001:1", "STATE", 6000, 2, 0);
        DevTable.back()->BT = 0;
    }
    const auto thermoHeld = [](const std::string& address, const std::string& datapoint) {
        return address == "ABC1234567:2" && datapoint == "SET_TEMPERATURE";
    };
    const std::vector<TDeviceRef> skipped = readPortDatapoints(-1, 2001, thermoHeld);
    EXPECT_EQ(Reads(), std::vector<std::string>{"FAIL000001:2 SET_TEMPERATURE"});
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].Index, 0);

    // No polling thread runs in this test and the reads are finished when the call returns, so the
    // list can be cleared without the mutex.
    reads_.clear();
    EXPECT_TRUE(readPortDatapoints(-1, 2000, thermoHeld).empty());
    EXPECT_EQ(Reads(), (std::vector<std::string>{"WAL0000001:1 SET_POINT_TEMPERATURE",
                                                 "WAL0000001:1 ACTUAL_TEMPERATURE", "WAL0000001:1 HUMIDITY",
                                                 "WAL0000001:0 OPERATING_VOLTAGE", "LMP0000001:1 STATE"}));
    reads_.clear();
    // LAMP, with BT=0, was read for port 2000 but must not turn up for another port.
    EXPECT_TRUE(readPortDatapoints(-1, 2010, thermoHeld).empty());
    EXPECT_TRUE(Reads().empty());

    // Still held: not read; answered: read with its channels.
    EXPECT_EQ(readDevicesAt(skipped, thermoHeld).size(), 1u);
    EXPECT_TRUE(Reads().empty());
    // With an empty predicate nothing counts as held, so THERMO is read and no device is left
    // over.
    EXPECT_TRUE(readDevicesAt(skipped, {}).empty());
    EXPECT_EQ(Reads(), (std::vector<std::string>{"ABC1234567:2 SET_TEMPERATURE", "ABC1234567:1 TEMPERATURE",
                                                 "ABC1234567:1 HUMIDITY"}));
}

TEST_F(DatapointPolling, WebDeviceWithoutPageIsAskedForItsStateOnTheControlPage) {
    HttpPeer peer("STATE=ON");
    ASSERT_GT(peer.Port(), 0);
    {
        std::unique_lock lock(EngineLock);
        // HC is 0 as for UNPOLLED, yet this kind is asked all the same.
        Add("WEB", ("127.0.0.1:" + std::to_string(peer.Port())).c_str(), "STATE", 10000, 0, 0);
        DevTable.back()->DeviceType = 7000;
    }
    UseRecordingReader(1);
    startPollThread();
    ASSERT_TRUE(RpcTest::waitFor([] { return !PollThreadRunning(); }, 10000));
    EXPECT_NE(peer.Request(1).find("GET /control.html?GET=state "), std::string::npos) << peer.Request(1);
    {
        std::shared_lock lock(EngineLock);
        // The pass also stores the page it used in the device.
        EXPECT_EQ(DevTable.back()->MD, "control.html");
    }
    stopJobThread();
}

TEST_F(DatapointPolling, BlindSlatsGoStraightToTheirVariable) {
    {
        std::unique_lock lock(EngineLock);
        for (int i = 0; i < 2; ++i) {
            auto var = std::make_unique<TRtVariable>();
            var->Name = "SLATS" + std::to_string(i);
            var->Value = TRtValue::MakeInt(5);
            VarTable.push_back(std::move(var));
        }
        Add("BLIND", "BLI0000001:1", "LEVEL", 6000, 2, 1301);
        // SV holds a position in VarTable: BLIND writes to SLATS0, FAILBLIND would write to
        // SLATS1.
        ObjTable.back()->ViewFields.edit().SV = {0};
        Add("FAILBLIND", "FAIL000002:1", "LEVEL", 6000, 2, 1301);
        ObjTable.back()->ViewFields.edit().SV = {1};
        DevTable.back()->BT = 2000;
    }
    UseRecordingReader(0);
    readAllDatapointsOnce();
    const std::vector<std::string> reads = Reads();
    // The six devices from SetUp are read first, so only the last three entries matter.
    // FAILBLIND's LEVEL fails, so its LEVEL_SLATS is never asked for and SLATS1 keeps its 5.
    EXPECT_EQ(
        std::vector<std::string>(reads.end() - 3, reads.end()),
        (std::vector<std::string>{"BLI0000001:1 LEVEL", "BLI0000001:1 LEVEL_SLATS", "FAIL000002:1 LEVEL"}));
    std::shared_lock lock(EngineLock);
    EXPECT_EQ(VarTable[0]->Value.Int(), 21);
    EXPECT_EQ(VarTable[1]->Value.Int(), 5);
}

TEST_F(DatapointPolling, NoHardwareReadsNothing) {
    UseRecordingReader(0);
    NoHardware = true;
    readAllDatapointsOnce();
    // The thread may still be started; it has to end by itself without a read.
    startPollThread();
    ASSERT_TRUE(RpcTest::waitFor([] { return !PollThreadRunning(); }, 10000));
    EXPECT_TRUE(Reads().empty());
    NoHardware = false;
}

// A pass with long pauses ends within a pause step once asked to; a new
// start waits for it and then reads from the first device again, while the
// queue is drained on another thread.
TEST_F(DatapointPolling, StopAndRestartDoNotWaitForAWholePass) {
    UseRecordingReader(60000);
    std::atomic<bool> draining{true};
    std::thread drain([&] {
        while (draining.load()) {
            // The queue is emptied only while its busy flag is held; if that can't be taken, the
            // loop tries again a millisecond later.
            if (InputQueue.TakeBusy()) {
                InputQueue.LastIndex.store(-1);
                InputQueue.ReleaseBusy();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    startPollThread();
    // THERMO's three reads come without a long pause between them, otherwise they could not arrive
    // within 10 s.
    ASSERT_TRUE(RpcTest::waitFor([&] { return Reads().size() >= 3; }, 10000));
    startPollThread(); // the running pass sits in a 60 s pause
    ASSERT_TRUE(RpcTest::waitFor([&] { return Reads().size() >= 6; }, 10000));
    // Entries 0 to 2 belong to the first pass. Had that pass simply gone on, entry 3 would be
    // FAIL000001:2.
    EXPECT_EQ(Reads()[3], "ABC1234567:2 SET_TEMPERATURE");
    StopPollThread();
    EXPECT_FALSE(PollThreadRunning());
    draining = false;
    // The drain thread uses local variables by reference, and destroying a thread that was not
    // joined would terminate the program.
    drain.join();
}

} // namespace
