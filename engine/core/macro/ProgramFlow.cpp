/*
 * Moves a program's counter for jumps and ends and reports how the run proceeds. TransferTo works
 * on the object and TransferAt on the runner's view, which leaves bad targets to TransferTo so
 * that ending and logging happen in one place.
 */
#include "engine/core/macro/ProgramFlow.h"

#include <atomic>
#include <string>

#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/CodeView.h"
#include "engine/core/macro/RunResult.h"
#include "engine/core/Records.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"

int EndProgram(TRtObject& program) {
    program.ProgramCounter = 0;
    program.Resume = false;
    return RunResult::Ended;
}

int TransferTo(TRtObject& program, std::int64_t target, std::int64_t yieldBelow) {
    if (target < 0 || target >= ProgramCodeLength(program)) {
        EndProgram(program);
        const std::string detail = " " + program.Name + " ->" + std::to_string(program.ProgramCounter) + "->" +
                                   std::to_string(static_cast<std::uint32_t>(target)) + " ";
        WriteSysLog(1, LogMsg::BadProgramPointer, detail, true);
        return RunResult::Ended;
    }
    program.ProgramCounter = static_cast<int>(target);
    // With the bound just past a jump's operand, say 46, target 10 yields and target 46 goes on.
    if (target < yieldBelow) {
        program.Resume = true;
        return RunResult::Yield;
    }
    return RunResult::GoOn;
}

int TransferAt(TCodeView& code, TValueLockHold& lock, std::int64_t target, std::int64_t yieldBelow) {
    if (target < 0 || target >= code.Length) {
        lock.Release();
        code.Sync();
        const int result = TransferTo(*code.Program, target, yieldBelow);
        // Picks up the counter 0 set by EndProgram; otherwise the runner's last Sync would write
        // the old one back.
        code.Resync();
        return result;
    }
    code.Pc = static_cast<int>(target);
    if (target < yieldBelow) {
        code.Program->Resume.store(true, std::memory_order_release);
        return RunResult::Yield;
    }
    return RunResult::GoOn;
}
