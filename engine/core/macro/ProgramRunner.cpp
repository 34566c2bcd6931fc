#include "engine/core/macro/ProgramRunner.h"

#include <cstdint>

#include "common/ByteCode.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/Statements.h"
#include "engine/core/Tables.h"

namespace {

using bytecode::StatementByte;

constexpr std::uint8_t Byte(StatementByte b) { return static_cast<std::uint8_t>(b); }

// A run of up to five pad bytes; after the fifth, the add-on slot byte that
// follows is stepped over too.
void SkipPad() {
    constexpr int kMarkerLength = 5;
    int run = 0;
    while (run < kMarkerLength && PeekCode() == Byte(StatementByte::Pad)) {
        StepCode();
        ++run;
    }
    if (run == kMarkerLength)
        StepCode();
}

} // namespace

int RunProgram() {
    TRtObject* program = CurrentProgram.load(std::memory_order_relaxed);
    if (!program)
        return RunResult::NoProgram;
    if (program->Code.empty() || program->CodeLength <= 0)
        return RunResult::NoCode;
    if (program->Resume)
        program->Resume = false;
    else
        program->ProgramCounter = 0;

    int result = RunResult::GoOn;
    while (CodeLeft() && PeekCode() != Byte(StatementByte::End)) {
        switch (PeekCode()) {
        case Byte(StatementByte::Value):
            result = ExecValueStatement();
            break;
        case Byte(StatementByte::Control):
            result = ExecControlStatement();
            break;
        case Byte(StatementByte::Job):
            result = ExecJobStatement();
            break;
        case Byte(StatementByte::Nop):
            StepCode();
            result = RunResult::GoOn;
            break;
        case Byte(StatementByte::Pad):
            SkipPad();
            result = RunResult::GoOn;
            break;
        default:
            return RunResult::NoStatement;
        }
        if (result <= 0)
            break;
    }
    return result;
}

int RunObjectProgram(TRtObject& program) {
    CurrentProgram.store(&program, std::memory_order_relaxed);
    const int result = RunProgram();
    CurrentProgram.store(nullptr, std::memory_order_relaxed);
    return result;
}
