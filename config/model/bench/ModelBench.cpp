#include "config/model/ObjectOperations.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// n objects, each numbered by CreateObj. Freed memory stays with the process,
// so the figures show the model's work rather than the kernel's page faults.
void BM_CreateObj(benchmark::State& state) {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ProjectModel m;
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(CreateObj(m, u"Objekt "_s + QString::number(i), true, false));
        state.PauseTiming();
        m.ClearProjectLists();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_CreateObj)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMillisecond)->Complexity();

// Renaming an object that every one of n macros uses.
void BM_RenameObjRefs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ProjectModel m;
    CreateObj(m, u"Lampe"_s, true, false);
    for (int i = 0; i < n; ++i) {
        const PPSObj obj = CreateObj(m, u"Makro"_s + QString::number(i), true, false);
        obj->AnwList.add(u"-wenn Lampe eingeschaltet dann"_s);
        obj->AnwList.add(u"-MyLampe:=Lampe+1"_s);
        obj->AnwList.add(u"-endewenn"_s);
    }
    bool flip = false;
    for (auto _ : state) {
        RenameObjRefs(m, flip ? u"Licht"_s : u"Lampe"_s, flip ? u"Lampe"_s : u"Licht"_s);
        flip = !flip;
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_RenameObjRefs)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMillisecond)->Complexity();

// Looking up names among n objects.
void BM_ObjListLookup(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ProjectModel m;
    for (int i = 0; i < n; ++i)
        CreateObj(m, u"Objekt "_s + QString::number(i), false, false);
    const QString wanted = u"OBJEKT "_s + QString::number(n - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.ObjList.indexOf(wanted));
    state.SetComplexityN(n);
}
BENCHMARK(BM_ObjListLookup)->RangeMultiplier(10)->Range(100, 10000)->Complexity();

} // namespace

namespace {

// Emptying a project of n objects bound to the channels of n / 10 modules.
void BM_ClearProjectWithModules(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ProjectModel m;
        for (int i = 0; i < n / 10; ++i) {
            const PPSModul mod = CreateModule(m, u"Modul"_s + QString::number(i));
            for (int k = 0; k < 10; ++k) {
                const QString name = u"Kanal"_s + QString::number(i) + u'_' + QString::number(k);
                const PDevice dev = AddDevice(m, mod, name);
                const PPSObj obj = CreateObj(m, name, false, false);
                dev->ObjP = obj;
                obj->DeviceP = dev;
            }
        }
        state.ResumeTiming();
        m.ClearProjectLists();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ClearProjectWithModules)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

} // namespace quintor
