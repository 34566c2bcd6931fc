// The engine cycle on its own execution thread with a loaded engine file: a
// time-table switch point and a once-a-minute program on a clock the test
// moves, changes from another thread, and a sender that drains the output
// queue the way the main loop does.
#include <gtest/gtest.h>

#include <mutex>
#include <shared_mutex>
#include <thread>

#include "common/ByteCodeAssembler.h"
#include "common/EngineFileBuilder.h"
#include "testsupport/TestProject.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/start/EngineThreads.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/macro/MailQueue.h"
#include "engine/core/values/ValueSetter.h"
#include "testsupport/engine/CycleTestSupport.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/schedule/EngineInit.h"
#include "engine/core/tests/ExecutionThreadTest.h"

namespace {

namespace ef = enginefile;
using testproject::Device;
using testproject::Variable;

// Positions in the two lists of CycleProjectFile. They drift apart after TT_ON, which has no
// object: the sensor is variable 4 but object 3.
enum Var { vLamp, vCounter, vMinute, vTableOn, vSensor };
enum Obj { oLamp, oCounter, oMinute, oSensor };

// Builds a project with one case for each source of change: LAMP is switched by its time table,
// COUNTER by a program and SENSOR by device reports. LAMP and SENSOR have a device, so their
// changes can be watched in the output queue.
ef::Project CycleProjectFile() {
    ef::Project p;
    p.versionLine = ef::versionLineFor(false, "cycle");
    p.variables = {
        Variable("LAMP", oLamp, ef::ValueType::ListItem, "0"),
        Variable("COUNTER", oCounter, ef::ValueType::Int, "0"),
        Variable("EACH_MINUTE", oMinute, ef::ValueType::Bool, ""),
        Variable("TT_ON", -1, ef::ValueType::Int, "1"),
        Variable("SENSOR", oSensor, ef::ValueType::Int, "0"),
    };
    ef::Object lamp;
    lamp.name = "LAMP";
    lamp.kind = 'S';
    lamp.valueVar = vLamp;
    lamp.listText = "1Z:aus;2Z:an;";
    lamp.max = 2;
    lamp.ht = 1;
    lamp.tv = vTableOn;
    // Sets the value 1, the item "an", every day at 25200 seconds, which is 07:00.
    lamp.timeTable = {{"1", ef::kEveryDay, 7 * 3600, 0}};
    lamp.devices = {Device("LEQ0000001:1", "STATE")};
    ef::Object counter;
    counter.name = "COUNTER";
    counter.kind = 'N';
    counter.valueVar = vCounter;
    ef::Object minute;
    minute.name = "EACH_MINUTE";
    minute.kind = 'M';
    minute.valueVar = vMinute;
    // This bit makes the program run once a minute. Its text becomes "set v1 = [v1 + 1]", so
    // COUNTER holds the number of runs.
    minute.timerBits = 0x100;
    minute.code = bytecode::assemble("    set v" + std::to_string(vCounter) + " = [v" +
                                     std::to_string(vCounter) + " + 1]\n");
    ef::Object sensor;
    sensor.name = "SENSOR";
    sensor.kind = 'N';
    sensor.valueVar = vSensor;
    sensor.devices = {Device("LEQ0000002:1", "LEVEL")};
    p.objects = {lamp, counter, minute, sensor};
    return p;
}

// Adds to the base fixture a clock set by hand and a sender thread that collects what the engine
// puts into the output queue. Tests read the results through Sent and Counter, which take the
// matching lock.
class EngineCycleTest : public ExecutionThreadTest {
protected:
    // Two seconds before seven, neither the switch point nor a new minute is due until a test
    // moves the clock.
    void SetUp() override {
        ExecutionThreadTest::SetUp();
        SetTime(Hms(6, 59, 58));
    }
    // Runs after a failed assertion too. The execution thread is stopped first, then the sender;
    // both must be joined before the members they use go away, and a std::thread that is still
    // joinable ends the program when it is destroyed.
    void TearDown() override {
        RequestExecutionStop();
        JoinExecutionThread();
        senderStop = true;
        if (sender.joinable()) sender.join();
        ExecutionThreadTest::TearDown();
    }
    // Splits the seconds of the day for a fixed date: 25198 becomes 6 hours, 25198 / 60 % 60 = 59
    // minutes and 58 seconds. The time is local, so it is converted before it goes into the UTC
    // clock.
    void SetTime(int secondsOfDay) {
        clock.Set(LocalToUtc(2025, 1, 13, secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60));
    }
    // The main loop's part: takes the pending entries under the busy flag.
    void StartSender() {
        sender = std::thread([this] {
            while (!senderStop) {
                // Takes the flag only when there is something to send. If the engine holds it, the
                // loop tries again 5 ms later.
                if (!OutputQueue.Empty() && OutputQueue.TakeBusy()) {
                    std::lock_guard lock(sentMutex);
                    // LastIndex is the position of the last entry and not a count, hence the <=.
                    for (int i = 0; i <= OutputQueue.LastIndex.load(); ++i)
                        sent.push_back(OutputQueue.Entries[static_cast<std::size_t>(i)]);
                    // The queue is marked empty before the flag is released; the other way round,
                    // an entry added in between would be lost.
                    OutputQueue.LastIndex = -1;
                    OutputQueue.ReleaseBusy();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    // Returns a copy made under sentMutex, because the sender may be adding to the list. The
    // entries keep the order in which they were sent.
    std::vector<TQueueEntry> Sent(int object) {
        std::lock_guard lock(sentMutex);
        std::vector<TQueueEntry> result;
        for (const TQueueEntry& e : sent)
            if (e.Index == object) result.push_back(e);
        return result;
    }
    static int Counter() {
        std::lock_guard lock(ValueLock);
        return ObjTable[oCounter]->ValueVar->Value.Int();
    }
    template <typename Condition> static bool Within(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Lets about n cycles pass on the present clock.
    static void Cycles(int n) { std::this_thread::sleep_for(std::chrono::milliseconds(60 * n)); }

    ScratchFolder folder;
    ScopedUtcClock clock{0};
    std::thread sender;
    // Atomic because TearDown sets it while the sender reads it.
    std::atomic<bool> senderStop{false};
    std::mutex sentMutex;
    // Shared between the sender and the test; use it only under sentMutex.
    std::vector<TQueueEntry> sent;
};

// Moves the clock in steps and checks after each what has become due, while a second thread keeps
// changing the sensor. The waits for something to happen are polled, whereas a few cycles are let
// pass where nothing may happen.
TEST_F(EngineCycleTest, SwitchPointsTimerProgramsAndChangesReachTheOutputQueue) {
    std::string error;
    const std::string path = (folder.Path() / "cycle.QVP").string();
    ASSERT_TRUE(ef::saveEngineFile(path, CycleProjectFile(), {}, &error)) << error;
    ASSERT_GE(LoadEngineFile(path), 1);
    ASSERT_EQ(ObjCount(), 4);
    InitializeEngine();
    StartSender();
    StartExecutionThread();

    // A device reporting from another thread while the cycle runs.
    std::thread reports([] {
        for (int i = 1; i <= 40; ++i) {
            // Reports 1 to 40 within a fraction of a second, faster than the cycle, so that
            // changes from outside fall into the cycle at work.
            SetVarValue(VarTable[vSensor].get(), TRtValue::MakeInt(i), ChangeSource::Device, 0,
                        ChangeOrigin::Device);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    Cycles(4);
    EXPECT_TRUE(Sent(oLamp).empty());
    EXPECT_EQ(Counter(), 0);

    // Seven o'clock is both the time of the switch point and the start of a new minute, so the
    // lamp and the counter must react.
    SetTime(Hms(7, 0, 0));
    ASSERT_TRUE(Within([&] { return !Sent(oLamp).empty(); }));
    const TQueueEntry lamp = Sent(oLamp).front();
    EXPECT_EQ(lamp.Datapoint, "STATE");
    // The item "an" has the index 1 and leaves as the boolean true for the STATE datapoint.
    EXPECT_EQ(lamp.Value.Type, TRtValueType::rvBool);
    EXPECT_TRUE(lamp.Value.Bool());
    // Zero here: the switching is meant for the device as well, unlike the sensor entries checked
    // at the end.
    EXPECT_EQ(lamp.ClientsOnly, 0);
    EXPECT_EQ(lamp.Address, "LEQ0000001:1");
    EXPECT_TRUE(Within([] { return Counter() == 1; }));

    // Still the same minute, so the program must not run again; the step to 7:01:00 then makes it
    // due a second time.
    SetTime(Hms(7, 0, 30));
    Cycles(4);
    EXPECT_EQ(Counter(), 1) << "once a minute";
    SetTime(Hms(7, 1, 0));
    EXPECT_TRUE(Within([] { return Counter() == 2; }));
    Cycles(4);
    EXPECT_EQ(Counter(), 2);
    EXPECT_EQ(Sent(oLamp).size(), 1u) << "the switch point fires once";

    reports.join();
    // Waits for the last report and does not count the entries; 40 as the final value shows that
    // the end of the series has come through.
    ASSERT_TRUE(Within([&] {
        const std::vector<TQueueEntry> s = Sent(oSensor);
        return !s.empty() && s.back().Value.Text == "40";
    }));
    for (const TQueueEntry& e : Sent(oSensor)) {
        EXPECT_EQ(e.ClientsOnly, 1) << "a device report goes back to the clients only";
        EXPECT_EQ(e.EntryKind, ChangeSource::Device);
    }
}

} // namespace

// The RPC server answers from the load on: a program or a mail queued before
// the initialisation is still there once the execution thread starts.
TEST_F(EngineCycleTest, ProgramAndMailQueuedBetweenLoadAndInitialisationSurvive) {
    std::string error;
    const std::string path = (folder.Path() / "cycle.QVP").string();
    ASSERT_TRUE(ef::saveEngineFile(path, CycleProjectFile(), {}, &error)) << error;
    ASSERT_GE(LoadEngineFile(path), 1);
    {
        // The program is queued under a shared hold of EngineLock, released at the end of the
        // block before the initialisation starts.
        std::shared_lock lock(EngineLock);
        ASSERT_TRUE(QueueObjectProgram(oMinute, 0));
    }
    ASSERT_TRUE(TakeMailQueue());
    // Adding a mail requires the mail queue to be held, hence the take before and the release
    // after it.
    ASSERT_TRUE(AppendMailJobLocked({"a@example.org", "Alarm", "Text", ""}));
    ReleaseMailQueue();
    InitializeEngine();
    // Holds the position of the last mail, so 0 means that the one mail is still there.
    EXPECT_EQ(MailQueueLast.load(), 0);
    // The mail has served its purpose and is removed before the execution thread starts.
    ResetMailQueue();
    StartExecutionThread();
    // The clock stands at 6:59:58, where the timer alone does not start the program, as the test
    // above shows. The count of 1 therefore comes from the queued run.
    EXPECT_TRUE(Within([] { return Counter() == 1; }));
}
