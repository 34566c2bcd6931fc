// The cost of one engine cycle (scheduler step without its pacing sleep,
// then output building) in a project of 10,000 objects: idle, and with
// 1,000 changed objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/output/OutputBuilding.h"
#include "engine/core/Queues.h"
#include "engine/core/schedule/EngineInit.h"
#include "engine/core/schedule/Scheduler.h"
#include "engine/core/Tables.h"
#include "engine/core/values/ValueSetter.h"

namespace {

constexpr int kObjects = 10000;
// Must not exceed kObjects: the step between changed objects is their integer quotient, and at 0
// every change would hit object 0.
constexpr int kChanged = 1000;

// kObjects list objects with a switch device on the central; every tenth
// has a time table switch, every hundredth a timer program.
void BuildProject() {
    FreeEngineTables();
    for (int i = 0; i < kObjects; ++i) {
        auto var = std::make_unique<TRtVariable>();
        auto obj = std::make_unique<TRtObject>();
        obj->Index = i;
        obj->Name = "O" + std::to_string(i);
        obj->Kind = 'S';
        obj->HT = 1;
        obj->MaxValue = 2;
        obj->ViewFields.edit().ListText = "1Z:aus;2Z:an;";
        var->Name = obj->Name;
        var->IsObjectValue = 1;
        var->VS = 1;
        var->Value = TRtValue::MakeInt(0, TRtValueType::rvListItem);
        // The raw pointers between object, variable and device stay valid when the unique_ptrs
        // move into the tables below, because the records themselves do not move.
        var->Owner = obj.get();
        obj->ValueVar = var.get();
        obj->ValueVarIndex = i;
        if (i % 10 == 0) obj->TV = i;
        if (i % 100 == 0) {
            obj->TimerBits = 0x1000;
            EventBitList.push_back({obj.get(), obj->TimerBits});
        }
        auto dev = std::make_unique<TRtDevice>();
        // The offset keeps the number at seven digits and each address distinct: object 42 gets
        // "BEN1000042:1".
        dev->Address = "BEN" + std::to_string(1000000 + i) + ":1";
        dev->Datapoint = "STATE";
        dev->InterfaceKind = 6000;
        dev->BT = 2001;
        dev->Owner = obj.get();
        obj->Device = dev.get();
        VarTable.push_back(std::move(var));
        ObjTable.push_back(std::move(obj));
        DevTable.push_back(std::move(dev));
    }
    AllocOutputQueue(QueueCapacity);
    // Comes last, when the tables are filled and the output queue exists.
    InitEngine();
}

void TearDown() {
    FreeEngineTables();
    FreeQueues();
}

void BM_IdleCycle(benchmark::State& state) {
    BuildProject();
    for (auto _ : state) {
        // Both steps of the cycle are timed; building the project happens once, before the loop.
        RunSchedulerCycle(RunObjectProgram);
        BuildOutputCommands();
    }
    TearDown();
}
BENCHMARK(BM_IdleCycle)->Unit(benchmark::kMicrosecond);

void BM_CycleWith1000ChangedObjects(benchmark::State& state) {
    BuildProject();
    int round = 0;
    for (auto _ : state) {
        // Setting the values only prepares the cycle, so it stays out of the measured time.
        state.PauseTiming();
        ++round;
        // Empties the output queue of what the previous round left, since no step of this loop
        // sends it; otherwise entries would pile up from round to round.
        OutputQueue.LastIndex = -1;
        // Steps through the table by 10000 / 1000 = 10, so objects 0, 10 and so on up to 9990
        // change. The value is 1 in the first round, 0 in the second, then 1 again; as the objects
        // start at 0, each round sets a value that differs from the one set before.
        for (int i = 0; i < kChanged; ++i)
            SetVarValue(ObjTable[static_cast<std::size_t>(i * (kObjects / kChanged))]->ValueVar,
                        TRtValue::MakeInt(round % 2, TRtValueType::rvListItem), 5, 0, 5);
        state.ResumeTiming();
        RunSchedulerCycle(RunObjectProgram);
        BuildOutputCommands();
    }
    // Counts changed objects, not cycles, so the reported rate is changed objects per second.
    state.SetItemsProcessed(state.iterations() * kChanged);
    TearDown();
}
BENCHMARK(BM_CycleWith1000ChangedObjects)->Unit(benchmark::kMicrosecond);

} // namespace
