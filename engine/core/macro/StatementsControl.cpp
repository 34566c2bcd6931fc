// The control statement B1 <code>: jumps, call, start, end, IF, wait, time
// table and saving the state file; the further codes are dispatched on.
#include <atomic>
#include <cstdint>
#include <vector>

#include "common/ByteCode.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/CodeView.h"
#include "engine/core/DateTime.h"
#include "engine/core/file/StateFile.h"
#include "engine/core/macro/Expressions.h"
#include "engine/core/schedule/TimeTableEval.h"
#include "engine/core/macro/FurtherStatements.h"
#include "engine/core/macro/ProgramFlow.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/macro/Statements.h"
#include "engine/core/convert/StoreConversion.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/Tables.h"
#include "engine/core/values/ValueSetter.h"

using bytecode::Control;
using bytecode::RefKind;
using bytecode::Token;

namespace {

// Programs that called the running one, outermost first. A call of a program
// on this chain is refused, and so is a chain deeper than the limit.
constexpr std::size_t kMaxCallDepth = 32;
// Holds the callers only, not the running program itself, so Call compares the callee with its
// caller separately.
thread_local std::vector<TRtObject*> CallChain;

bool AtByte(std::uint8_t b) { return PeekCode() == b; }

void SkipOpen() {
    if (AtByte(static_cast<std::uint8_t>(Token::Open)))
        StepCode();
}

void SkipClose() {
    if (AtByte(static_cast<std::uint8_t>(Token::Close)))
        StepCode();
}

// The object reference of call and start: optional '(', 04, 08 (optional
// when eightOptional), the index, optional ')'. Null when a byte is missing or
// the index lies outside the object table.
TRtObject* ReadProgramRef(bool eightOptional) {
    // The counter must be on the code byte. On a missing byte it stays where the check failed, and
    // the null result makes call and start return a code below 0, which ends the run.
    StepCode(); // the code byte
    SkipOpen();
    if (!AtByte(static_cast<std::uint8_t>(RefKind::Object)))
        return nullptr;
    StepCode();
    if (AtByte(static_cast<std::uint8_t>(RefKind::Variable)))
        StepCode();
    else if (!eightOptional)
        return nullptr;
    TRtObject* object = ObjectAt(ReadCodeInt32());
    SkipClose();
    return object;
}

int Jump(TRtObject& program, bool relative) {
    StepCode(); // the code byte
    // A relative jump counts from the first byte of its own operand, not from the byte after it:
    // with the operand at 42, an offset of 4 leads to 46, the next statement, and -42 to the start
    // of the code.
    const std::int64_t field = program.ProgramCounter;
    const std::int32_t raw = ReadCodeInt32();
    const std::int64_t target = relative ? field + raw : raw;
    // By now the counter is past the operand, so a jump to itself or further back yields, while
    // one to the next statement goes on.
    return TransferTo(program, target, program.ProgramCounter);
}

// Runs the callee nested inside the caller's statement. ReadProgramRef has already moved the
// caller's counter past the reference, so the caller continues behind the call.
int Call(TRtObject& caller) {
    TRtObject* callee = ReadProgramRef(false);
    if (!callee || callee == &caller || CallChain.size() >= kMaxCallDepth)
        return RunResult::CallFailed;
    // If A calls B and B calls A, the chain holds A and the second call is refused, which keeps
    // programs from recursing without end.
    for (const TRtObject* outer : CallChain)
        if (outer == callee)
            return RunResult::CallFailed;
    // The caller comes back as the running program however the callee ends.
    struct TCallFrame {
        TRtObject& Caller;
        explicit TCallFrame(TRtObject& caller) : Caller(caller) { CallChain.push_back(&caller); }
        // Runs on every way out of Call, so the chain and CurrentProgram stay in step.
        ~TCallFrame() {
            CallChain.pop_back();
            CurrentProgram.store(&Caller, std::memory_order_relaxed);
        }
        TCallFrame(const TCallFrame&) = delete;
        TCallFrame& operator=(const TCallFrame&) = delete;
    } frame(caller);
    // A callee that had yielded earlier loses its saved position: with the flag cleared,
    // RunProgram starts it from the beginning.
    callee->Resume = false;
    callee->ProgramCounter = 0;
    CurrentProgram.store(callee, std::memory_order_relaxed);
    // The result is dropped: a callee that yields or fails does not stop its caller, which goes on
    // at once without waiting for the rest of the callee.
    RunProgram();
    return RunResult::GoOn;
}

// Unlike Call, this only queues the object's program and goes on; a full queue is logged and ends
// the starting program's run.
int Start() {
    const TRtObject* object = ReadProgramRef(true);
    if (!object)
        return RunResult::StartFailed;
    if (!QueueObjectProgram(object->Index, 1)) {
        WriteSysLog(1, LogMsg::ExecQueueOverflow);
        return RunResult::StartFailed;
    }
    return RunResult::GoOn;
}

int Wait(TRtObject& program) {
    StepCode(); // the code byte
    // Remembered so that a closing parenthesis is stepped over only if this statement opened one.
    const bool paren = AtByte(static_cast<std::uint8_t>(Token::Open));
    if (paren)
        StepCode();
    bool ok = false;
    TRtValue seconds;
    // Without an expression or operand byte, ok stays false and the wait fails below.
    if (AtByte(static_cast<std::uint8_t>(Token::ExprOpen)) || AtByte(static_cast<std::uint8_t>(Token::Operand)))
        seconds = EvalExpression(TRtValueType::rvTime, ok);
    if (paren)
        SkipClose();
    program.WakeUpTime = NowLocal() + seconds.Int();
    // A failed duration also clears the flag, so the program's next run begins at the start
    // instead of behind the wait.
    program.Resume = ok;
    if (!ok)
        return RunResult::WaitNoDuration;
    // Set after the wake-up time and the resume flag are in place. The access is atomic because
    // the job thread changes wait states too.
    std::atomic_ref<int>(program.WaitState).fetch_or(1);
    return RunResult::Yield;
}

int TimeTable() {
    TRtObject* object = ObjectAt(ReadVarIndexRef());
    if (!object)
        return RunResult::TimeTableNoObject;
    EvalTimeTable(*object);
    return RunResult::GoOn;
}

} // namespace

int ExecControlStatement() {
    TRtObject* program = CurrentProgram.load(std::memory_order_relaxed);
    if (!program)
        return RunResult::NoProgram;
    // Leaves the counter on the code byte; Jump, Call, Start and Wait step over it themselves, and
    // EvalCondition expects it there.
    StepCode(); // B1
    const std::uint8_t code = PeekCode();
    switch (static_cast<Control>(code)) {
    case Control::Jump:
        return Jump(*program, false);
    case Control::JumpRelative:
        return Jump(*program, true);
    case Control::Call:
        return Call(*program);
    case Control::Start:
        return Start();
    case Control::End:
        return EndProgram(*program);
    case Control::If:
        return EvalCondition();
    case Control::Wait:
        return Wait(*program);
    case Control::TimeTable:
        return TimeTable();
    case Control::SaveState:
        StepCode();
        WriteStateFile();
        return RunResult::GoOn;
    default:
        return ExecFurtherControlStatement(code);
    }
}

int ExecControlStatementAt(TCodeView& code, TValueLockHold& lock) {
    if (!code.Program)
        return RunResult::NoProgram;
    // Only peeks, so that the way through ExecControlStatement below still finds the counter on
    // B1.
    switch (static_cast<Control>(code.Peek(1))) {
    case Control::Jump:
    case Control::JumpRelative: {
        const bool relative = code.Peek(1) == static_cast<std::uint8_t>(Control::JumpRelative);
        code.Step(2); // B1 and the code byte
        const std::int64_t field = code.Pc;
        const std::int32_t raw = code.ReadInt32();
        return TransferAt(code, lock, relative ? field + raw : raw, code.Pc);
    }
    case Control::If:
        code.Step(); // B1
        return EvalConditionAt(code, lock);
    default:
        break;
    }
    // A call starts a nested run that makes its own hold on ValueLock, so this one has to be given
    // up first.
    lock.Release();
    code.Sync();
    const int result = ExecControlStatement();
    // The statement moved the counter in the object, for example to 0 at an end, and the view has
    // to follow.
    code.Resync();
    return result;
}
