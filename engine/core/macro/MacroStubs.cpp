// Stand-ins for the built-in functions and the further control statements
// until they are built: a function gives no value and a statement ends the
// run, each with a line in the system log. Remove each definition here when
// its real one comes.
#include "common/ByteCode.h"
#include "engine/core/macro/BuiltinFunctions.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/FurtherStatements.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/Tables.h"
#include "engine/core/logs/UnavailableLog.h"

namespace {

TRtValue NoFunction() {
    if (const TRtObject* program = CurrentProgram.load(std::memory_order_relaxed))
        LogUnavailable(*program, PeekCode());
    return {};
}

} // namespace

TRtValue EvalTimeFunction(TRtValueType) { return NoFunction(); }
TRtValue EvalStringFunction(TRtValueType) { return NoFunction(); }
TRtValue EvalObjectFunction(TRtValueType) { return NoFunction(); }
TRtValue EvalObjectStateFunction(TRtValueType) { return NoFunction(); }

int ExecFurtherControlStatement(std::uint8_t code) {
    if (bytecode::findControl(code))
        if (const TRtObject* program = CurrentProgram.load(std::memory_order_relaxed))
            LogUnavailable(*program, code);
    return RunResult::Stop;
}
