// "getvarbyname" with 100 names among 10,000 objects (target: under 0.3 ms a call).

#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/core/Tables.h"
#include "engine/rpc/served/VarListMethods.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kObjects = 10000;
constexpr int kNames = 100;

// Object and variable point at each other with raw pointers; these stay valid because moving the
// unique_ptrs into the tables leaves the objects where they are.
void BuildTables() {
    FreeEngineTables();
    for (int i = 0; i < kObjects; ++i) {
        auto obj = std::make_unique<TRtObject>();
        auto var = std::make_unique<TRtVariable>();
        obj->Name = "OBJEKT" + std::to_string(i);
        // OBJEKT7.OBJEKT7 is the form FindVariableIndex makes of the bare name OBJEKT7.
        var->Name = obj->Name + "." + obj->Name;
        var->IsObjectValue = 1;
        var->Value = TRtValue::MakeInt(i);
        var->Owner = obj.get();
        obj->ValueVar = var.get();
        VarTable.push_back(std::move(var));
        ObjTable.push_back(std::move(obj));
    }
}

void GetVarByName(benchmark::State& state) {
    BuildTables();
    std::string names;
    // The names are spread evenly over the tables, from OBJEKT9999 down in steps of 100 to
    // OBJEKT99.
    for (int i = 0; i < kNames; ++i)
        names += "OBJEKT" + std::to_string(kObjects - 1 - i * (kObjects / kNames)) + ";";
    XmlRpc::XmlRpcServer server;
    xmlGetVarByName method(server);
    // Building the parameters is part of the measured time.
    for (auto _ : state) {
        XmlRpc::XmlRpcValue parameters, result;
        parameters[0] = 1;
        parameters[1] = names;
        method.execute(parameters, result);
        benchmark::DoNotOptimize(result);
    }
    FreeEngineTables();
}
BENCHMARK(GetVarByName)->Unit(benchmark::kMicrosecond);

} // namespace
