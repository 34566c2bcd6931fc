// Input queue throughput and the cost of the value setter in a project of
// 10,000 objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/reports/InputProcessing.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/Queues.h"
#include "engine/core/Tables.h"
#include "engine/core/values/ValueSetter.h"

namespace {

constexpr int kObjects = 10000;

std::string Address(int i) {
    return "BEN" + std::to_string(1000000 + i) + ":1";
}

// kObjects integer objects, each with a device of the central reporting "LEVEL".
void BuildProject() {
    FreeEngineTables();
    for (int i = 0; i < kObjects; ++i) {
        auto var = std::make_unique<TRtVariable>();
        auto obj = std::make_unique<TRtObject>();
        obj->Index = i;
        obj->Name = "O" + std::to_string(i);
        obj->ExecBits = 2;
        obj->HT = 1;
        var->Name = obj->Name;
        var->IsObjectValue = 1;
        var->VS = 1;
        var->Value = TRtValue::MakeInt(0);
        var->Owner = obj.get();
        obj->ValueVar = var.get();
        auto dev = std::make_unique<TRtDevice>();
        dev->Address = Address(i);
        dev->Datapoint = "LEVEL";
        dev->InterfaceKind = 6000;
        dev->Owner = obj.get();
        obj->Device = dev.get();
        VarTable.push_back(std::move(var));
        ObjTable.push_back(std::move(obj));
        DevTable.push_back(std::move(dev));
    }
    AllocExecQueue(kObjects);
    AllocChangedList(kObjects);
}

void ResetLists() {
    for (auto& o : ObjTable) {
        o->InList = false;
        o->Queued = false;
    }
    ChangedList.Last = -1;
    ChangedObjectCount = 0;
    ExecQueue.Last = -1;
}

// One changed value with its propagation: change list, output mark, program run.
void BM_SetVarValue(benchmark::State& state) {
    BuildProject();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kObjects; ++i)
            SetVarValue(ObjTable[static_cast<std::size_t>(i)]->ValueVar, TRtValue::MakeInt(round), 5, 0, 5);
        state.PauseTiming();
        ResetLists();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    FreeEngineTables();
}
BENCHMARK(BM_SetVarValue)->Unit(benchmark::kMillisecond);

// A write of an unchanged value: conversion and comparison only.
void BM_SetVarValueUnchanged(benchmark::State& state) {
    BuildProject();
    for (auto _ : state)
        for (int i = 0; i < kObjects; ++i)
            SetVarValue(ObjTable[static_cast<std::size_t>(i)]->ValueVar, TRtValue::MakeText("0"), 5, 0, 5);
    state.SetItemsProcessed(state.iterations() * kObjects);
    FreeEngineTables();
}
BENCHMARK(BM_SetVarValueUnchanged)->Unit(benchmark::kMillisecond);

// Appending a full queue of device reports from one writer.
void BM_PutDeviceValueEvent(benchmark::State& state) {
    AllocInputQueue(QueueCapacity);
    const std::string address = Address(kObjects - 1);
    for (auto _ : state) {
        for (int i = 0; i < QueueCapacity; ++i)
            PutDeviceValueEvent(address, "LEVEL", TRtValue::MakeDouble(0.5), 2001, 6000);
        state.PauseTiming();
        InputQueue.LastIndex.store(-1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * QueueCapacity);
    FreeQueues();
}
BENCHMARK(BM_PutDeviceValueEvent)->Unit(benchmark::kMicrosecond);

// One drain of a full queue into 10,000 objects: device search by address
// and datapoint, level conversion and the setter. Reports are spread over
// the device table, so the search scans half of it on average.
void BM_ProcessInputQueue(benchmark::State& state) {
    BuildProject();
    AllocInputQueue(QueueCapacity);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int i = 0; i < QueueCapacity; ++i)
            PutDeviceValueEvent(Address((i * 9973) % kObjects), "LEVEL",
                                TRtValue::MakeDouble((round % 100) / 100.0), 2001, 6000);
        ResetLists();
        state.ResumeTiming();
        ProcessInputQueue();
    }
    state.SetItemsProcessed(state.iterations() * QueueCapacity);
    FreeQueues();
    FreeEngineTables();
}
BENCHMARK(BM_ProcessInputQueue)->Unit(benchmark::kMillisecond);

} // namespace
