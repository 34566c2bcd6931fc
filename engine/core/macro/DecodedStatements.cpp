// The decoded records' cases that the runner's loop (DecodedRun.h) leaves to
// these functions: each runs as its statement runs from the byte code.
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>

#include "common/ByteCode.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/convert/StoreConversion.h"
#include "engine/core/macro/CodeView.h"
#include "engine/core/macro/DecodedProgram.h"
#include "engine/core/macro/DecodedRun.h"
#include "engine/core/macro/Orderings.h"
#include "engine/core/macro/ProgramFlow.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/macro/Statements.h"
#include "engine/core/macro/SumSteps.h"
#include "engine/core/Records.h"
#include "engine/core/values/ValueSetter.h"

using bytecode::Token;
using T = TRtValueType;

namespace {

// Finishes decoded sums, comparisons and jumps through a temporary code view when the inline loop
// cannot complete them on its own. Each entry point goes through RunOnView, which sets the view's
// counter, runs the record, copies the counter back and takes the value lock again. A sum tries
// integer arithmetic first, then the evaluator's steps, and only then stores its result; a
// comparison or condition ends in Branch. Returning kRunFromByteCode is allowed only before the
// counter, a variable or the lock has been touched, because the caller then runs the same
// statement from its bytes.
constexpr std::uint8_t Byte(Token t) { return static_cast<std::uint8_t>(t); }

using namespace sumsteps;
using namespace decoded;

// An operand of a sum as a number of the wanted type; false for a variable
// of another type.
[[gnu::always_inline]] inline bool ReadSumOperand(const TDecodedItem& item, T wanted, TNum& out) {
    if (item.Op == TDecodedItem::Constant) {
        // A constant fits either wanted type and enters as an int, so only variables can make a
        // sum fall back.
        out = TNum::Int(item.Value);
        return true;
    }
    const TRtVariable* operand = item.Var;
    if (operand->Value.Type != wanted)
        return false;
    out = wanted == T::rvInt ? TNum::Int(PayloadInt(operand->Value)) : TNum::Real(PayloadDouble(operand->Value));
    return true;
}

// The items as the byte-code evaluator runs them (Expressions.cpp).
bool EvalItems(const TDecodedItem* item, const TDecodedItem* end, T wanted, TNum& sum) {
    // An operator is only noted when met and applied once its right operand has been stored. For 2
    // + 3 * 4, the * finds no finished product to add yet, and the two calls after the loop
    // multiply 3 by 4 and then add 2, giving 14.
    TLevel l;
    l.Reset();
    for (; item != end; ++item) {
        switch (item->Op) {
        case TDecodedItem::Constant:
        case TDecodedItem::Variable: {
            TNum n;
            if (!ReadSumOperand(*item, wanted, n))
                return false;
            Store(l, n);
            break;
        }
        case Byte(Token::Mul):
        case Byte(Token::Div):
        case Byte(Token::Mod):
            ApplyMul(l);
            l.Mul = item->Op;
            break;
        default: // + or -
            // A + or - ends the current product, so that product must be completed before it is
            // added, and both must happen before the new operator replaces l.Add.
            ApplyMul(l);
            ApplyAdd(l);
            l.Add = item->Op;
            break;
        }
    }
    ApplyMul(l);
    ApplyAdd(l);
    sum = l.Sum;
    return true;
}

// An int operand of a plain sum; false for a variable of another type.
[[gnu::always_inline]] inline bool ReadIntOperand(const TDecodedItem& item, std::int64_t& out) {
    // Src points at an int value for a constant too, so one type check serves constants and
    // variables alike.
    const TRtValue& operand = *item.Src;
    if (operand.Type != T::rvInt)
        return false;
    out = PayloadInt(operand);
    return true;
}

inline bool IsExact(std::int64_t v) { return v <= kExactLimit && v >= -kExactLimit; }

// A plain sum on int operands in integers, for as long as every step stays
// exact in EvalItems' terms (no step leaves +-2^53, every division comes out
// even): Inexact where a step does not, Unreadable for an operand that is no
// int, else Done with the sum.
[[gnu::always_inline]] inline TIntSum EvalIntItems(const TDecodedItem* item, const TDecodedItem* end,
                                                   std::int64_t& sum) {
    // total holds the finished terms, term the product being built, and add the sign waiting for
    // that product. For 10 - 2 * 3, the - makes total 10 and term 2, the * makes term 6, and the
    // last step gives 10 - 6 = 4.
    std::int64_t total = 0;
    std::int64_t term;
    if (!ReadIntOperand(*item, term))
        return TIntSum::Unreadable;
    std::uint8_t add = Byte(Token::Add);
    // Steps over operator and operand pairs, so item[1] is valid only because a plain record
    // alternates them and ends with an operand.
    for (++item; item != end; item += 2) {
        const std::uint8_t op = item->Op;
        std::int64_t n;
        if (!ReadIntOperand(item[1], n))
            return TIntSum::Unreadable;
        switch (op) {
        case Byte(Token::Mul):
            // A term near 2^53 times a 32-bit operand can exceed 64 bits, so overflow is tested
            // before the range. The wrapped term is discarded, as Inexact makes RunSum start over
            // from the items.
            if (__builtin_mul_overflow(term, n, &term) || !IsExact(term))
                return TIntSum::Inexact;
            break;
        case Byte(Token::Div):
            // For example, 7 / 2 leaves a remainder and gives Inexact, while 8 / 2 stays in
            // integers as 4.
            if (!DivideEvenly(term, n))
                return TIntSum::Inexact;
            break;
        case Byte(Token::Mod):
            term = IntRemainder(term, n);
            break;
        default: // + or -
            // Both values lie within the exact limit here, so this 64-bit addition or subtraction
            // cannot overflow before IsExact checks it.
            total = add == Byte(Token::Sub) ? total - term : total + term;
            if (!IsExact(total))
                return TIntSum::Inexact;
            add = op;
            term = n;
            break;
        }
    }
    total = add == Byte(Token::Sub) ? total - term : total + term;
    if (!IsExact(total))
        return TIntSum::Inexact;
    sum = total;
    return TIntSum::Done;
}

// A sum record from the view's counter, every case.
int RunSum(const TDecodedProgram& form, const TDecodedRecord& r, TCodeView& code, TValueLockHold& lock) {
    TRtVariable* var = r.Var;
    const T type = var->Value.Type;
    const TDecodedItem* items = form.Items.data() + r.First;
    // EvalIntItems depends on the plain shape; an int sum without it goes straight to EvalItems.
    if (type == T::rvInt && r.Plain) {
        std::int64_t sum = 0;
        const TIntStep* steps = form.Steps.data() + r.FirstStep;
        const TIntSum done = r.Bounded ? RunIntSteps(steps, sum)
                                       : EvalIntItems(items, items + r.Count, sum);
        // Inexact is not handled here: it falls through to EvalItems, which recomputes the whole
        // sum. That is possible because nothing has been stored yet.
        if (done == TIntSum::Unreadable)
            return kRunFromByteCode;
        if (done == TIntSum::Done) {
            const std::int32_t n = Saturated(sum);
            code.Pc = r.End;
            if (StoreUnwatchedIntLocked(*var, n))
                return RunResult::GoOn;
            // SetVarValue is called with the hold released and the view synced, and the view is
            // resynced afterwards. RunOnView takes the hold again, so this path must not.
            lock.Release();
            code.Sync();
            SetVarValue(var, TRtValue::MakeInt(n), ChangeSource::Program, 0, ChangeOrigin::Program);
            code.Resync();
            return RunResult::GoOn;
        }
    } else if (type != T::rvDouble && type != T::rvInt) {
        return kRunFromByteCode;
    }
    TNum total{};
    // The target's type is the wanted type, so a double target reading an int variable falls back
    // just as an int target reading a double does.
    if (!EvalItems(items, items + r.Count, type, total))
        return kRunFromByteCode;
    // Past this point the statement counts as run, so no path below may return kRunFromByteCode.
    code.Pc = r.End;
    const double sum = total.AsDouble();
    if (StoreUnwatchedSumLocked(*var, sum))
        return RunResult::GoOn;
    const TRtValue value = type == T::rvDouble ? TRtValue::MakeDouble(sum) : TRtValue::MakeInt(TruncToInt32(sum));
    lock.Release();
    code.Sync();
    SetVarValue(var, value, ChangeSource::Program, 0, ChangeOrigin::Program);
    code.Resync();
    return RunResult::GoOn;
}

// An int or double operand of a comparison; false for every other.
struct TTestNumber {
    T Type;
    std::int32_t I;
    double D;
};

[[gnu::always_inline]] inline bool ReadTestNumber(const TDecodedOperand& operand, TTestNumber& out) {
    if (!operand.IsVariable) {
        out = {T::rvInt, operand.Value, 0.0};
        return true;
    }
    const TRtValue& value = *operand.Src;
    if (value.Type == T::rvInt)
        out = {T::rvInt, PayloadInt(value), 0.0};
    else if (value.Type == T::rvDouble)
        out = {T::rvDouble, 0, PayloadDouble(value)};
    else
        return false;
    return true;
}

// The jump of an IF record to the target its condition chose.
int Branch(const TDecodedRecord& r, bool holds, TCodeView& code, TValueLockHold& lock) {
    // Relative targets count from three bytes after the statement byte: with Start 100 and a raw
    // target of 20, the jump goes to 123, or to 20 in absolute mode. The 64-bit type keeps the
    // addition from overflowing.
    const std::int64_t field = r.Start + 3;
    // The mode is read at each run, since it may differ from the one Next and ElseNext were worked
    // out for; this is why the raw targets are kept.
    const bool absolute = AbsoluteJumpTargets.load(std::memory_order_relaxed);
    const std::int32_t raw = holds ? r.ThenRaw : r.ElseRaw;
    code.Pc = r.End;
    return TransferAt(code, lock, absolute ? raw : field + raw, static_cast<std::int64_t>(r.Start) + 1);
}

// A comparison record from the view's counter, every case.
int RunCompare(const TDecodedRecord& r, TCodeView& code, TValueLockHold& lock) {
    using orderings::Holds;
    using orderings::Order;
    const TRtValue& leftValue = *r.Left.Src;
    const TRtValue& rightValue = *r.Right.Src;
    bool holds;
    // Two ints still arrive here when CompareInts declined because the target mode changed or the
    // chosen target lies outside the code.
    if (leftValue.Type == T::rvInt && rightValue.Type == T::rvInt) {
        const std::int32_t a = PayloadInt(leftValue);
        const std::int32_t b = PayloadInt(rightValue);
        // The shift is 0 for less, 1 for equal and 2 for greater. A <= therefore has bits 0 and 1
        // set (value 3): 3 against 5 reads bit 0 and holds, 5 against 3 reads bit 2 and does not.
        holds = (r.HoldsFor >> ((a > b) - (a < b) + 1)) & 1U;
    } else {
        TTestNumber left, right;
        if (!ReadTestNumber(r.Left, left) || !ReadTestNumber(r.Right, right))
            return kRunFromByteCode;
        // With a double on the left, an int on the right is widened, which is exact for 32 bits.
        if (left.Type == T::rvDouble)
            holds = Holds(Order(left.D, right.Type == T::rvDouble ? right.D : static_cast<double>(right.I)), r.Cmp);
        else
            return kRunFromByteCode; // an int against a double converts the double
    }
    return Branch(r, holds, code, lock);
}

// The callback may return with the lock held or released, and Take is called in both cases so the
// loop always resumes under the hold. On a fallback the view's counter has not moved, so pc keeps
// its value.
template <typename F> int RunOnView(TRtObject& program, int from, int& pc, TValueLockHold& lock, F run) {
    TCodeView view(&program);
    view.Pc = from;
    const int result = run(view);
    pc = view.Pc;
    lock.Take();
    return result;
}

} // namespace

namespace decoded {

int RunSumFrom(const TDecodedProgram& form, const TDecodedRecord& r, TRtObject& program, int& pc,
               TValueLockHold& lock) {
    return RunOnView(program, pc, pc, lock, [&](TCodeView& view) { return RunSum(form, r, view, lock); });
}

int RunCompareFrom(const TDecodedRecord& r, TRtObject& program, int& pc, TValueLockHold& lock) {
    return RunOnView(program, pc, pc, lock, [&](TCodeView& view) { return RunCompare(r, view, lock); });
}

// Receives a condition already decided by the caller, so unlike the sum and comparison entries it
// has no fallback of its own.
int RunBranchFrom(const TDecodedRecord& r, bool holds, TRtObject& program, int& pc, TValueLockHold& lock) {
    return RunOnView(program, pc, pc, lock, [&](TCodeView& view) { return Branch(r, holds, view, lock); });
}

int RunJumpFrom(const TDecodedRecord& r, TRtObject& program, int& pc, TValueLockHold& lock) {
    // Starts the view after the jump statement instead of at pc, and passes the full 64-bit
    // target, which may lie outside the code.
    return RunOnView(program, r.End, pc, lock,
                     [&](TCodeView& view) { return TransferAt(view, lock, r.Target, r.End); });
}

// Decoding can append to form.Records, so references to records held by a caller must not be used
// after this returns.
std::int32_t DecodeStatementFrom(TDecodedProgram& form, TRtObject& program, int pc) {
    TCodeView view(&program);
    view.Pc = pc;
    return DecodeStatementAt(form, view);
}

} // namespace decoded
