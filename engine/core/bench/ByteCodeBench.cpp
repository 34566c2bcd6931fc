// Speed of the byte-code interpreter: statements per second for numeric
// expressions, IF conditions and text expressions. The rows ending in
// "FromByteCode" run the same statements without the decoded forms.

#include <benchmark/benchmark.h>

#include <string>

#include "common/ByteCodeAssembler.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/Tables.h"
#include "testsupport/engine/EngineTestSupport.h"

namespace {

constexpr int kStatements = 100;

// A program of kStatements copies of one statement; '#' in it stands for the
// copy's number (for labels).
TRtObject* Project(const std::string& statement) {
    FreeEngineTables();
    TRtObject* program = AddObject("PROG", 'M', TRtValue::MakeBool(true)); // v0
    AddVariable("I", nullptr, TRtValue::MakeInt(7));                       // v1
    AddVariable("D", nullptr, TRtValue::MakeDouble(21.5))->Decimals = 1;   // v2
    AddVariable("T", nullptr, TRtValue::MakeText("Temp "));                // v3
    AddVariable("R", nullptr, TRtValue::MakeText(std::nullopt));           // v4
    AddVariable("X", nullptr, TRtValue::MakeInt(0));                       // v5
    std::string text;
    for (int i = 0; i < kStatements; ++i) {
        std::string copy = statement;
        for (std::size_t at = copy.find('#'); at != std::string::npos; at = copy.find('#'))
            copy.replace(at, 1, std::to_string(i));
        text += copy + "\n";
    }
    program->Code = bytecode::assemble(text);
    program->CodeLength = static_cast<int>(program->Code.size());
    AllocExecQueue(ObjCount());
    AllocChangedList(ObjCount());
    return program;
}

void RunStatements(benchmark::State& state, const std::string& statement, bool decoded = true) {
    TRtObject* program = Project(statement);
    for (auto _ : state)
        benchmark::DoNotOptimize(decoded ? RunObjectProgram(*program) : RunObjectProgramFromByteCode(*program));
    state.SetItemsProcessed(state.iterations() * kStatements);
    state.SetBytesProcessed(state.iterations() * program->CodeLength);
    FreeEngineTables();
}

void BM_NumericExpression(benchmark::State& state) {
    RunStatements(state, "set v5 = [(v1 * 3 + 7) % 5 - v2 / 2]");
}
BENCHMARK(BM_NumericExpression);

void BM_Condition(benchmark::State& state) {
    RunStatements(state, "if v1 < 5 and (v2 >= 20 or not v0) then n# else n#\nn#:");
}
BENCHMARK(BM_Condition);

void BM_TextExpression(benchmark::State& state) { RunStatements(state, "set v4 = [v3 + v2 + 42]"); }
BENCHMARK(BM_TextExpression);

void BM_ConstantAssignment(benchmark::State& state) { RunStatements(state, "set v5 = 5"); }
BENCHMARK(BM_ConstantAssignment);

void BM_ConditionFromByteCode(benchmark::State& state) {
    RunStatements(state, "if v1 < 5 and (v2 >= 20 or not v0) then n# else n#\nn#:", false);
}
BENCHMARK(BM_ConditionFromByteCode);

void BM_TextExpressionFromByteCode(benchmark::State& state) {
    RunStatements(state, "set v4 = [v3 + v2 + 42]", false);
}
BENCHMARK(BM_TextExpressionFromByteCode);

// A text that changes at every statement: the number counts up.
void BM_ChangingTextExpression(benchmark::State& state) {
    RunStatements(state, "set v5 = [v5 + 1]\nset v4 = [v3 + v5 + v2]");
}
BENCHMARK(BM_ChangingTextExpression);

void BM_ChangingTextExpressionFromByteCode(benchmark::State& state) {
    RunStatements(state, "set v5 = [v5 + 1]\nset v4 = [v3 + v5 + v2]", false);
}
BENCHMARK(BM_ChangingTextExpressionFromByteCode);

} // namespace
