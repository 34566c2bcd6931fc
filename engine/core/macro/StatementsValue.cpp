// The value statement: B0 01 08 <variable> <operation> [value].
#include <cstdint>

#include "common/ByteCode.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/CodeView.h"
#include "engine/core/DateTime.h"
#include "engine/core/macro/Expressions.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/macro/Statements.h"
#include "engine/core/convert/StoreConversion.h"
#include "engine/core/Tables.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/convert/ValueLists.h"
#include "engine/core/values/ValueSetter.h"

using bytecode::ValueOp;
using T = TRtValueType;

namespace {

// The number n as a value of the variable's type; a text variable receives
// the number and converts it itself.
TRtValue NumberOfType(T type, std::int32_t n) {
    // Types not named here carry the integer under their own type tag; a variable without a type
    // gets a plain integer.
    switch (type) {
    case T::rvBool:
        return TRtValue::MakeBool(n != 0);
    case T::rvDouble:
        return TRtValue::MakeDouble(n);
    case T::rvText:
    case T::None:
        return TRtValue::MakeInt(n);
    default:
        return TRtValue::MakeInt(n, type);
    }
}

// Marks the change as made by a program. The callers here ignore the result, so a refused write
// does not end the run.
bool Write(TRtVariable& var, const TRtValue& value, std::uint8_t force = 0) {
    return SetVarValue(&var, value, ChangeSource::Program, force, ChangeOrigin::Program);
}

// 162: true now, and back to 0 after the seconds of the value that follows.
int SetTrueFor(TRtVariable& var) {
    StepCode();
    bool ok = false;
    const TRtValue seconds = EvalExpression(T::rvTime, ok);
    if (!ok)
        return RunResult::ValueBad;
    TRtObject* owner = var.Owner;
    // The reset data lives in the owning object, so a variable without an owner is left unchanged
    // and the program goes on.
    if (!owner)
        return RunResult::GoOn;
    TRtValue reset;
    reset.Type = var.Value.Type;
    owner->ResetValue = reset;
    // The time runs from before the variable is set: at 1000 with 5 seconds, the reset is due at
    // 1005.
    const std::int64_t due = NowLocal() + seconds.Int();
    owner->ResetDue = due;
    SetVarValue(&var, NumberOfType(var.Value.Type, 1), ChangeSource::Program, 1, ChangeOrigin::Program);
    // Armed last, once the reset value and due time are filled in and the variable has been set.
    owner->ResetTimer = true;
    return RunResult::GoOn;
}

} // namespace

// Works on CurrentProgram through the code reader, one byte at a time. Each failed check returns a
// code below 0, which ends the run with the variable unwritten.
int ExecValueStatement() {
    StepCode(); // B0
    if (PeekCode() != static_cast<std::uint8_t>(bytecode::Token::Operand))
        return RunResult::ValueNoOperand;
    StepCode();
    if (PeekCode() != static_cast<std::uint8_t>(bytecode::RefKind::Variable))
        return RunResult::ValueBad;
    StepCode();
    TRtVariable* var = VariableAt(ReadCodeInt32());
    if (!var)
        return RunResult::ValueBad;
    // The variable's type decides how the operations below build or convert their value.
    const T type = var->Value.Type;
    const auto op = static_cast<ValueOp>(PeekCode());
    switch (op) {
    case ValueOp::False:
    case ValueOp::True:
        StepCode();
        Write(*var, NumberOfType(type, op == ValueOp::True ? 1 : 0));
        return RunResult::GoOn;
    case ValueOp::TrueFor:
        return SetTrueFor(*var);
    case ValueOp::Last:
        StepCode();
        Write(*var, NumberOfType(type, ListMaxIndex(var)));
        return RunResult::GoOn;
    case ValueOp::Next: {
        StepCode();
        // Counted in 64 bits so that adding 1 to the largest 32-bit integer cannot overflow. Past
        // the last index it wraps: with a maximum of 3, 2 becomes 3 and 3 becomes 0.
        const std::int64_t next = static_cast<std::int64_t>(GetVarValueAs(*var, T::rvInt).Int()) + 1;
        Write(*var, NumberOfType(type, next > ListMaxIndex(var) ? 0 : static_cast<std::int32_t>(next)));
        return RunResult::GoOn;
    }
    case ValueOp::Own: {
        StepCode();
        const TRtObject* running = CurrentProgram.load(std::memory_order_relaxed);
        // Takes the value of the running program's own object, which needs a value variable for
        // this.
        if (!running || !running->ValueVar)
            return RunResult::ValueBad;
        Write(*var, GetVarValueAs(*running->ValueVar, type));
        return RunResult::GoOn;
    }
    case ValueOp::Set: {
        StepCode();
        bool ok = false;
        const TRtValue value = EvalExpression(type, ok);
        if (!ok)
            return RunResult::ValueBad;
        Write(*var, value);
        return RunResult::GoOn;
    }
    default:
        return RunResult::ValueBad;
    }
}

// Each of the three ways below first tries a direct store under the hold. Where that store
// declines, the value goes through Write without the hold, with the counter synced before and read
// back after.
int ExecValueStatementAt(TCodeView& code, TValueLockHold& lock) {
    // B0 01 08 <variable> <operation>: set, true and false run here, on the
    // view; the other operations and odd forms run through ExecValueStatement.
    if (code.Has(8) && code.Code[code.Pc + 1] == static_cast<std::uint8_t>(bytecode::Token::Operand) &&
        code.Code[code.Pc + 2] == static_cast<std::uint8_t>(bytecode::RefKind::Variable)) {
        // The index fills bytes 3 to 6 and the operation is byte 7, hence the 8 bytes asked for
        // above. The counter has not moved yet, so ExecValueStatement can still start at B0.
        TRtVariable* var = VarAt(code.Int32At(code.Pc + 3));
        const auto op = static_cast<ValueOp>(code.Code[code.Pc + 7]);
        if (var && (op == ValueOp::Set || op == ValueOp::True || op == ValueOp::False)) {
            code.Pc += 8;
            // Needed before the variable's type is read.
            lock.Take();
            const T type = var->Value.Type;
            if (op == ValueOp::Set && (type == T::rvInt || type == T::rvDouble) &&
                code.Peek() == static_cast<std::uint8_t>(bytecode::Token::ExprOpen)) {
                // A numeric expression: its sum goes straight into the variable.
                code.Step();
                bool ok = false;
                const double sum = EvalSumAt(code, lock, type, ok);
                if (!ok)
                    return RunResult::ValueBad;
                // Taken again because the evaluation was handed the hold and may have released it.
                lock.Take();
                if (StoreUnwatchedSumLocked(*var, sum))
                    return RunResult::GoOn;
                // The sum is a double in both cases; an integer variable gets it cut to 32 bits.
                const TRtValue value = type == T::rvDouble ? TRtValue::MakeDouble(sum)
                                                           : TRtValue::MakeInt(TruncToInt32(sum), type);
                lock.Release();
                code.Sync();
                Write(*var, value);
                code.Resync();
                return RunResult::GoOn;
            }
            if (op == ValueOp::Set && type == T::rvText &&
                code.Peek() == static_cast<std::uint8_t>(bytecode::Token::ExprOpen)) {
                // A text expression: its text goes straight into the variable.
                code.Step();
                bool closed = false;
                std::string text = EvalTextConcatAt(code, lock, &closed);
                if (!closed)
                    return RunResult::ValueBad;
                lock.Take();
                // When this returns false it must have left text intact, since the value for Write
                // is built from it next.
                if (StoreUnwatchedTextLocked(*var, std::move(text)))
                    return RunResult::GoOn;
                const TRtValue value = TRtValue::MakeText(std::move(text));
                lock.Release();
                code.Sync();
                Write(*var, value);
                code.Resync();
                return RunResult::GoOn;
            }
            // Starts true because the constants of true and false cannot fail; only the evaluation
            // changes it.
            bool ok = true;
            const TRtValue value = op == ValueOp::Set ? EvalExpressionAt(code, lock, type, ok)
                                                      : NumberOfType(type, op == ValueOp::True ? 1 : 0);
            if (!ok)
                return RunResult::ValueBad;
            lock.Take();
            if (!StoreUnwatchedLocked(*var, value)) {
                lock.Release();
                code.Sync();
                Write(*var, value);
                code.Resync();
            }
            return RunResult::GoOn;
        }
    }
    // Reached with the counter still on B0, for the remaining operations, an index without a
    // variable, or too few bytes left.
    lock.Release();
    code.Sync();
    const int result = ExecValueStatement();
    code.Resync();
    return result;
}
