#include "engine/core/macro/ProgramRunner.h"

#include <atomic>
#include <cstdint>

#include "common/ByteCode.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/CodeView.h"
#include "engine/core/macro/DecodedProgram.h"
#include "engine/core/macro/DecodedRun.h"
#include "engine/core/macro/Statements.h"
#include "engine/core/Tables.h"

namespace {

using bytecode::StatementByte;

constexpr std::uint8_t Byte(StatementByte b) { return static_cast<std::uint8_t>(b); }

// Statements run under one hold on ValueLock at most this many at a time, so
// a long program lets other threads in between.
constexpr int kStatementsPerHold = 64;

// A run of up to five pad bytes; after the fifth, the add-on slot byte that
// follows is stepped over too.
void SkipPad(TCodeView& code) {
    constexpr int kMarkerLength = 5;
    int run = 0;
    while (run < kMarkerLength && code.Peek() == Byte(StatementByte::Pad)) {
        code.Step();
        ++run;
    }
    if (run == kMarkerLength)
        code.Step();
}

// A statement that works on CurrentProgram: it sees the view's counter and,
// without the hold on ValueLock, takes the locks it needs itself.
template <typename F> int RunOnProgram(TCodeView& code, TValueLockHold& lock, F statement) {
    lock.Release();
    code.Sync();
    const int result = statement();
    code.Resync();
    return result;
}

// The run from the byte code, from pc on, with the decoded form's records
// where they start.
// decodedWay: the programs that become CurrentProgram later in the run use
// their decoded forms too.
[[gnu::noinline]] int RunFromByteCode(TRtObject* program, int pc, TDecodedProgram* decoded, bool decodedWay,
                                      TValueLockHold& lock, int underHold, int result) {
    TCodeView code(program);
    code.Pc = pc;
    for (;;) {
        if (!code.Left() || code.Code[code.Pc] == Byte(StatementByte::End))
            break;
        switch (code.Code[code.Pc]) {
        case Byte(StatementByte::Value):
            result = ExecValueStatementAt(code, lock);
            break;
        case Byte(StatementByte::Control):
            result = ExecControlStatementAt(code, lock);
            break;
        case Byte(StatementByte::Job):
            result = RunOnProgram(code, lock, ExecJobStatement);
            break;
        case Byte(StatementByte::Nop):
            code.Step();
            result = RunResult::GoOn;
            break;
        case Byte(StatementByte::Pad):
            SkipPad(code);
            result = RunResult::GoOn;
            break;
        default:
            code.Sync();
            return RunResult::NoStatement;
        }
        // A statement may have changed the running program (a call ends
        // with its caller running again).
        TRtObject* running = CurrentProgram.load(std::memory_order_relaxed);
        if (running != code.Program) {
            code.Sync();
            lock.Release();
            code.Load(running);
            decoded = running && decodedWay ? DecodedFormFor(*running, code.Length, true) : nullptr;
        }
        if (result <= 0)
            break;
        if (++underHold == kStatementsPerHold) {
            lock.Release();
            underHold = 0;
        }
        if (decoded) {
            // Gives kRunFromByteCode where the counter is outside the code or
            // on a statement without a record (the end byte has none).
            const int ran = RunDecodedStatements(*decoded, *code.Program, code.Length, code.Pc, lock, underHold,
                                                 kStatementsPerHold);
            if (ran != kRunFromByteCode) {
                result = ran;
                if (result <= 0)
                    break;
            }
        }
    }
    code.Sync();
    return result;
}

// RunProgram on the program (CurrentProgram): the decoded records from the
// program's counter, then the rest from the byte code; with decodedWay false
// all of it from the byte code.
[[gnu::noinline]] int RunCurrent(TRtObject* program, bool decodedWay) {
    if (!program)
        return RunResult::NoProgram;
    const int held = static_cast<int>(program->Code.size());
    if (held == 0 || program->CodeLength <= 0)
        return RunResult::NoCode;
    const int length = program->CodeLength < held ? program->CodeLength : held; // as ProgramCodeLength
    // The flag is one bool on its own: no other field is read or written
    // through its ordering, so acquire and release are enough (the yield sets
    // it with release, see TransferAt).
    const bool resumed = program->Resume.load(std::memory_order_acquire);
    int pc = 0;
    if (resumed) {
        program->Resume.store(false, std::memory_order_release);
        pc = program->ProgramCounter;
    } else {
        program->ProgramCounter = 0;
    }

    TDecodedProgram* decoded = decodedWay ? DecodedFormFor(*program, length, !resumed) : nullptr;
    TValueLockHold lock;
    int underHold = 0;
    int result = RunResult::GoOn;
    if (decoded) {
        const int ran = RunDecodedStatements(*decoded, *program, length, pc, lock, underHold, kStatementsPerHold);
        if (ran != kRunFromByteCode) {
            result = ran;
            if (result <= 0) {
                program->ProgramCounter = pc;
                return result;
            }
        }
    }
    return RunFromByteCode(program, pc, decoded, decodedWay, lock, underHold, result);
}

// RunCurrent's way for a program resumed where its decoded form's last run
// of records began, while the form is current: a loop that yielded at its
// backward jump comes back here every cycle. False, with nothing changed,
// for every other run.
[[gnu::always_inline]] inline bool ResumeDecoded(TRtObject& program, int& result) {
    TDecodedProgram* form = program.Decoded.Form.get();
    if (!form || !program.Resume.load(std::memory_order_acquire))
        return false;
    // The same allocation and CodeLength give the same usable length.
    int pc = program.ProgramCounter;
    if (form->CodeBlock != program.Code.block() || form->CodeLength != program.CodeLength || pc != form->EntryAt ||
        form->VarData != VarTable.data() || form->VarEnd != std::to_address(VarTable.end())) [[unlikely]]
        return false;
    const int length = form->Length;
    program.Resume.store(false, std::memory_order_release);
    TValueLockHold lock;
    int underHold = 0;
    const int ran = RunDecodedRecords(*form, program, length, pc, form->EntryRecord, lock, underHold, kStatementsPerHold);
    if (ran != kRunFromByteCode && ran <= 0) [[likely]] {
        program.ProgramCounter = pc;
        result = ran;
        return true;
    }
    result = RunFromByteCode(&program, pc, form, true, lock, underHold,
                             ran == kRunFromByteCode ? RunResult::GoOn : ran);
    return true;
}

} // namespace

// Both entries start on a cache line: a resumed loop's time per pass moved by
// up to a tenth with where unrelated code happened to place them.
[[gnu::aligned(64)]] int RunProgram() {
    TRtObject* program = CurrentProgram.load(std::memory_order_relaxed);
    int result = 0;
    if (program && ResumeDecoded(*program, result))
        return result;
    return RunCurrent(program, true);
}

[[gnu::aligned(64)]] int RunObjectProgram(TRtObject& program) {
    CurrentProgram.store(&program, std::memory_order_relaxed);
    int result = 0;
    if (!ResumeDecoded(program, result))
        result = RunCurrent(&program, true);
    CurrentProgram.store(nullptr, std::memory_order_relaxed);
    return result;
}

int RunObjectProgramFromByteCode(TRtObject& program) {
    CurrentProgram.store(&program, std::memory_order_relaxed);
    const int result = RunCurrent(&program, false);
    CurrentProgram.store(nullptr, std::memory_order_relaxed);
    return result;
}
