/*
 * Runs a program's byte code statement by statement. RunObjectProgram publishes the object in
 * CurrentProgram; RunProgram picks the start position and chooses a handler by the next code byte.
 * A handler's result of zero or less ends the run and is returned.
 */
#include "engine/core/ProgramRunner.h"

#include <cstdint>

#include "engine/core/ByteCodeReader.h"
#include "engine/core/Statements.h"
#include "engine/core/Tables.h"

namespace {

// A run of up to five pad bytes; after the fifth, the add-on slot byte that
// follows is stepped over too.
void SkipPad() {
    constexpr int kMarkerLength = 5;
    int run = 0;
    while (run < kMarkerLength && PeekCode() == kStatementPad) {
        StepCode();
        ++run;
    }
    // Five pads and the slot byte make six steps; a run of three pads makes three, and the byte
    // after it is the next statement.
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
    // Resume holds for one run: the counter stays where it was and the flag is cleared, so the
    // next run starts at 0 unless it is set again.
    if (program->Resume)
        program->Resume = false;
    else
        program->ProgramCounter = 0;

    int result = RunResult::GoOn;
    while (CodeLeft() && PeekCode() != kStatementEnd) {
        switch (PeekCode()) {
        case kStatementValue:
            result = ExecValueStatement();
            break;
        case kStatementControl:
            result = ExecControlStatement();
            break;
        case kStatementJob:
            result = ExecJobStatement();
            break;
        case kStatementNop:
            StepCode();
            result = RunResult::GoOn;
            break;
        case kStatementPad:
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
    // Cleared so that a later RunProgram without an object returns NoProgram.
    CurrentProgram.store(nullptr, std::memory_order_relaxed);
    return result;
}
