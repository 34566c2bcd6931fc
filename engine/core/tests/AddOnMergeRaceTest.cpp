// Add-on merges while the execution thread runs the replaced object's program,
// another thread reports device values and a reader walks the tables: the
// merges land between cycles, the tables grow and no thread sees freed memory.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "common/ByteCodeAssembler.h"
#include "common/EngineFileBuilder.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/start/EngineThreads.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/schedule/EngineInit.h"
#include "engine/core/tests/ExecutionThreadTest.h"
#include "engine/core/file/AddOnFile.h"
#include "engine/core/macro/DecodedProgram.h"
#include "engine/core/logs/SysLog.h"
#include "testsupport/engine/CycleTestSupport.h"

namespace {

namespace ef = enginefile;

// These are positions in the lists that RaceProject fills, so the order there must match. The
// programs' text relies on it as well: v1 is vCounter.
enum : int { vSensor, vCounter };
enum : int { oSensor, oCounter };

// SENSOR's program adds 1 to COUNTER on each run, which makes COUNTER a count of runs that the
// tests can watch from outside.
ef::Project RaceProject() {
    ef::Project p;
    p.versionLine = ef::versionLineFor(false, "race");
    p.variables = {{"SENSOR", oSensor, true, 0, ef::ValueType::Int, 0, -1, "0", ""},
                   {"COUNTER", oCounter, true, 0, ef::ValueType::Int, 0, -1, "0", ""}};
    ef::Object sensor;
    sensor.name = "SENSOR";
    sensor.kind = 'N';
    sensor.valueVar = vSensor;
    sensor.exec = 2; // runs on every change
    sensor.code = bytecode::assemble("    set v1 = [v1 + 1]\n");
    ef::Device d;
    d.address = "LEQ0000002:1";
    d.datapoint = "LEVEL";
    d.interfaceIndex = 0;
    d.interfaceKind = 6000;
    d.bt = 2001;
    sensor.devices = {d};
    ef::Object counter;
    counter.name = "COUNTER";
    counter.kind = 'N';
    counter.valueVar = vCounter;
    p.objects = {sensor, counter};
    return p;
}

class AddOnMergeRace : public ExecutionThreadTest {
protected:
    // The shared table lock keeps a merge from changing the tables during the lookup, and
    // ValueLock guards the value against a program writing it. The table lock is taken first.
    static int Counter() {
        std::shared_lock tables(EngineLock);
        std::lock_guard values(ValueLock);
        return VariableAt(vCounter)->Value.Int();
    }
    ScratchFolder folder;
};

TEST_F(AddOnMergeRace, MergesWhileProgramsRunAndReadersWalkTheTables) {
    std::string error;
    const std::string path = (folder.Path() / "race.QVP").string();
    ASSERT_TRUE(ef::saveEngineFile(path, RaceProject(), {}, &error)) << error;
    ASSERT_GE(LoadEngineFile(path), 1);
    InitializeEngine();
    // Kept across all merges to show that the device record survives while its owner is replaced.
    TRtDevice* device = ObjectAt(oSensor)->Device;
    StartExecutionThread();

    std::atomic<bool> stop{false};
    std::thread reports([&stop] {
        // The value rises with every report, so each one is a change and triggers SENSOR's program
        // again.
        for (int i = 1; !stop.load(); ++i) {
            {
                // Held over both the lookup and the set, so no merge can replace the variable's
                // owner in between.
                std::shared_lock tables(EngineLock);
                SetVarValue(VariableAt(vSensor), TRtValue::MakeInt(i), ChangeSource::Device, 0,
                            ChangeOrigin::Device);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::atomic<long> seen{0};
    std::thread reader([&stop, &seen] {
        // At least one pass, however late the thread gets to run.
        do {
            std::shared_lock tables(EngineLock);
            for (const auto& var : VarTable)
                if (var && var->Owner) seen += static_cast<long>(var->Owner->Name.size());
            for (const auto& device : DevTable)
                if (device->Owner) seen += device->Owner->CodeLength;
        } while (!stop.load());
    });

    constexpr int kMerges = 12;
    for (int i = 0; i < kMerges; ++i) {
        ef::AddOnFile file;
        // Each merge brings a value not used before, 500 to 511, so no constant can be shared and
        // the variable table grows by one every time.
        file.variables = {{"#1000001", -1, false, 0, ef::ValueType::Int, 0, -1, std::to_string(500 + i), ""}};
        ef::AddOnObject o;
        o.name = "SENSOR";
        o.linkCount = 1;
        o.code = bytecode::assemble("    set v1 = [v1 + 1]\n");
        file.objects = {o};
        const auto addOn = folder.Path() / ("A" + std::to_string(i) + ".QVD");
        WriteWhole(addOn, ef::writeAddOnFile(file));
        ASSERT_EQ(LoadAddOnFile(addOn.string(), AddOnSlot), 1);
    }
    // Read after the last merge, so any rise from here on comes from the program as merged. The
    // deadline turns a program that no longer runs into a failed check instead of an endless wait.
    const int counted = Counter();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Counter() <= counted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    reports.join();
    reader.join();

    EXPECT_GT(Counter(), counted) << "the merged program runs";
    // This test has not stopped the execution thread, so the tables are read under the lock. It is
    // taken after the last Counter() call, which takes the same lock itself.
    std::shared_lock tables(EngineLock);
    // The two project variables plus one constant for each of the 12 merges: 14.
    EXPECT_EQ(VarCount(), 2 + kMerges);
    EXPECT_EQ(ObjectAt(oSensor)->Device, device);
    EXPECT_EQ(device->Owner, ObjectAt(oSensor));
    EXPECT_EQ(VariableAt(vSensor)->Owner, ObjectAt(oSensor));
    EXPECT_GT(seen.load(), 0);
}

// The runner keeps a program's decoded form while the code's address and
// length stay: a merged add-on of the same length gives the object new code,
// and the next run builds its form from that, never running the old one.
TEST_F(AddOnMergeRace, AMergedProgramNeverRunsTheOldDecodedForm) {
    std::string error;
    const std::string path = (folder.Path() / "decoded.QVP").string();
    ASSERT_TRUE(ef::saveEngineFile(path, RaceProject(), {}, &error)) << error;
    ASSERT_GE(LoadEngineFile(path), 1);
    InitializeEngine();
    // Runs the program on the test's own thread, as no execution thread is started here. The
    // object is looked up for every run because a merge replaces its record.
    auto run = [](int times) {
        for (int i = 0; i < times; ++i) {
            TRtObject* sensor = ObjectAt(oSensor);
            CurrentProgram.store(sensor);
            RunObjectProgram(*sensor);
            CurrentProgram.store(nullptr);
        }
    };
    run(3);
    ASSERT_EQ(Counter(), 3);
    // Without a decoded form at this point the rest of the test would prove nothing about a stale
    // one.
    ASSERT_NE(ObjectAt(oSensor)->Decoded.Form.get(), nullptr) << "the program ran decoded";

    // The add-on part follows the object's own program; the second merge
    // replaces it with code of the same length in a new block.
    int length = 0;
    const std::uint8_t* code = nullptr;
    // The two programs differ only in the number they add, which keeps their code the same length,
    // so only the address tells the new code from the old.
    for (int step : {2, 3}) {
        SCOPED_TRACE(step);
        ef::AddOnFile file;
        ef::AddOnObject o;
        o.name = "SENSOR";
        o.linkCount = 1;
        o.code = bytecode::assemble("    set v1 = [v1 + " + std::to_string(step) + "]\n");
        file.objects = {o};
        const auto addOn = folder.Path() / ("D" + std::to_string(step) + ".QVD");
        WriteWhole(addOn, ef::writeAddOnFile(file));
        ASSERT_EQ(LoadAddOnFile(addOn.string(), AddOnSlot), 1);
        // The first pass has nothing to compare with and only records the length and address for
        // the second.
        if (code != nullptr) {
            EXPECT_EQ(ObjectAt(oSensor)->CodeLength, length);
            EXPECT_NE(ObjectAt(oSensor)->Code.data(), code);
        }
        length = ObjectAt(oSensor)->CodeLength;
        code = ObjectAt(oSensor)->Code.data();
        const int before = Counter();
        run(3);
        // With step 2 each run adds 1 + 2, so three runs take the counter from 3 to 12. With step
        // 3 they add 12 and reach 24; the old form would add only 9.
        EXPECT_EQ(Counter(), before + 3 * (1 + step)) << "the program's own part and the merged one";
        EXPECT_NE(ObjectAt(oSensor)->Decoded.Form.get(), nullptr);
    }
}

} // namespace
