// The runner's loop over a program's decoded records (DecodedProgram.h),
// inline in the runner. The common cases run here: a bounded sum into an
// int variable without an owner, a comparison of two ints, a jump inside the
// code. Every other case runs in the out-of-line functions below
// (DecodedStatements.cpp, DecodedText.cpp, DecodedCondition.cpp) exactly as
// its statement runs from the byte code.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

#include "engine/core/file/EngineFile.h"
#include "engine/core/macro/CodeView.h"
#include "engine/core/macro/DecodedProgram.h"
#include "engine/core/macro/ProgramFlow.h"
#include "engine/core/macro/RunResult.h"
#include "engine/core/values/ValueSetter.h"

namespace decoded {

// The runner's loop calls these for the cases it leaves: each runs the record
// on a view of the program's code from pc, as its statement runs from the
// byte code, leaves pc where the view's counter stands after it and takes the
// hold again (the record may have released it). kRunFromByteCode, before
// anything changed, where the statement must run from the byte code.
int RunSumFrom(const TDecodedProgram& form, const TDecodedRecord& r, TRtObject& program, int& pc,
               TValueLockHold& lock);
int RunCompareFrom(const TDecodedRecord& r, TRtObject& program, int& pc, TValueLockHold& lock);
// The IF record's jump to its THEN target (holds) or its ELSE target, by
// the present jump-target mode.
int RunBranchFrom(const TDecodedRecord& r, bool holds, TRtObject& program, int& pc, TValueLockHold& lock);
// A text record: builds the text and writes it; pc after the statement.
int RunText(TDecodedProgram& form, const TDecodedRecord& r, TRtObject& program, int& pc, TValueLockHold& lock);
// Whether a compound condition holds (1) or not (0); -1 where an operand
// holds no int, double or bool, so the condition runs from the byte code.
int ConditionHolds(const TDecodedCondItem* item, const TDecodedCondItem* end);
// TransferAt from the jump record's end to its target.
int RunJumpFrom(const TDecodedRecord& r, TRtObject& program, int& pc, TValueLockHold& lock);
// DecodeStatementAt on a view at pc.
std::int32_t DecodeStatementFrom(TDecodedProgram& form, TRtObject& program, int pc);

enum class TIntSum { Done, Inexact, Unreadable };

// The int steps of a division and a remainder as the evaluator takes them:
// a division by 0 gives 0 and one that does not come out even leaves the
// integers (false); a remainder by 0 or -1 gives 0.
[[gnu::always_inline]] inline bool DivideEvenly(std::int64_t& term, std::int64_t n) {
    if (n == 0) {
        term = 0;
        return true;
    }
    if (term % n != 0)
        return false;
    term /= n;
    return true;
}
[[gnu::always_inline]] inline std::int64_t IntRemainder(std::int64_t term, std::int64_t n) {
    return n == 0 || n == -1 ? 0 : term % n;
}

// A bounded sum (no step can leave +-2^53) on its steps up to End: Done
// with the sum, Inexact at a division that does not come out even,
// Unreadable at a variable that holds no int. A subtracted term carries its
// sign from the start, since truncating division and remainder commute with
// negation.
[[gnu::always_inline]] inline TIntSum RunIntSteps(const TIntStep* step, std::int64_t& sum) {
    using TOp = TIntStep::TOp;
    std::int64_t total = 0;
    std::int64_t term = 0;
    std::int64_t n = 0;
    if (step->Op == TOp::Add) [[likely]] { // most sums start with a variable
        if (step->Src->Type != TRtValueType::rvInt)
            return TIntSum::Unreadable;
        term = PayloadInt(*step->Src);
        ++step;
    }
    for (;; ++step) {
        switch (step->Op) {
        case TOp::Add:
            if (step->Src->Type != TRtValueType::rvInt)
                return TIntSum::Unreadable;
            total += term;
            term = PayloadInt(*step->Src);
            break;
        case TOp::AddConst:
            total += term;
            term = step->Value;
            break;
        case TOp::Sub:
            if (step->Src->Type != TRtValueType::rvInt)
                return TIntSum::Unreadable;
            total += term;
            term = -static_cast<std::int64_t>(PayloadInt(*step->Src));
            break;
        case TOp::Mul:
            if (step->Src->Type != TRtValueType::rvInt)
                return TIntSum::Unreadable;
            term *= PayloadInt(*step->Src);
            break;
        case TOp::MulConst:
            term *= step->Value;
            break;
        case TOp::AddMulConst:
            if (step->Src->Type != TRtValueType::rvInt)
                return TIntSum::Unreadable;
            total += term;
            term = PayloadInt(*step->Src) * step->Value;
            break;
        case TOp::Div:
            if (step->Src->Type != TRtValueType::rvInt)
                return TIntSum::Unreadable;
            if (!DivideEvenly(term, PayloadInt(*step->Src)))
                return TIntSum::Inexact;
            break;
        case TOp::DivConst: // never by 0
            n = step->Value;
            if (term % n != 0)
                return TIntSum::Inexact;
            term /= n;
            break;
        case TOp::Mod:
            if (step->Src->Type != TRtValueType::rvInt)
                return TIntSum::Unreadable;
            term = IntRemainder(term, PayloadInt(*step->Src));
            break;
        case TOp::ModConst: // never by 0 or -1
            term %= step->Value;
            break;
        case TOp::Zero:
            term = 0;
            break;
        case TOp::End:
            sum = total + term;
            return TIntSum::Done;
        default:
            __builtin_unreachable();
        }
    }
}

[[gnu::always_inline]] inline std::int32_t Saturated(std::int64_t sum) {
    auto n = static_cast<std::int32_t>(sum);
    if (n == sum) [[likely]] {
        asm volatile("" : "+r"(n)); // a jump the processor predicts, not a conditional move after the sum
        return n;
    }
    return sum < 0 ? INT32_MIN : INT32_MAX;
}

// The record index of the statement at pc, decoding it on the first visit;
// negative outside the code and where the statement runs from the byte code.
[[gnu::always_inline]] inline std::int32_t RecordIndexAt(TDecodedProgram& form, TRtObject& program, int length,
                                                          int pc) {
    if (static_cast<unsigned>(pc) >= static_cast<unsigned>(length))
        return TDecodedProgram::kNone;
    const std::int32_t index = form.RecordAt[static_cast<std::size_t>(pc)];
    if (index != TDecodedProgram::kUntried)
        return index;
    return DecodeStatementFrom(form, program, pc);
}

// One of two values, picked with a conditional jump rather than a
// conditional move: where the record runs next is then known as soon as the
// jump is predicted, not only once the comparison's operands have been read.
template <typename V> [[gnu::always_inline]] inline V PickByJump(bool first, V a, V b) {
    if (first) {
        asm volatile("" : "+r"(a));
        return a;
    }
    return b;
}

// next, told to the processor as expected to be index + 1 (records are
// mostly added in the order they run): where it is, the code after it reads
// index + 1, which needs no load, and a correctly predicted jump lets it run
// on before next has been read.
[[gnu::always_inline]] inline std::int32_t Expect(std::int32_t next, std::int32_t index) {
    if (next == index + 1) [[likely]] {
        asm volatile("" : "+r"(index)); // keeps it a jump, and index + 1 not read from next
        return index + 1;
    }
    return next;
}

// A comparison of two ints by the jump-target mode it was worked out for, to
// a place inside the code: way and pc where it goes, and ran Yield where
// that is a backward jump. False, with nothing changed, for every other case.
[[gnu::always_inline]] inline bool CompareInts(const TDecodedRecord& r, TRtObject& program, int& pc,
                                               const TDecodedNext*& way, int& ran) {
    const TRtValue& left = *r.Left.Src;
    const TRtValue& right = *r.Right.Src;
    if (left.Type != TRtValueType::rvInt || right.Type != TRtValueType::rvInt ||
        r.TargetsAbsolute != AbsoluteJumpTargets.load(std::memory_order_relaxed))
        return false;
    const std::int32_t a = PayloadInt(left);
    const std::int32_t b = PayloadInt(right);
    const bool holds = (r.HoldsFor >> ((a > b) - (a < b) + 1)) & 1U;
    const TDecodedNext* to = PickByJump(holds, &r.Next, &r.ElseNext);
    if (to->At < 0)
        return false;
    way = to;
    pc = to->At;
    if (pc <= r.Start) {
        program.Resume.store(true, std::memory_order_release);
        ran = RunResult::Yield;
    }
    return true;
}

} // namespace decoded

// Runs the decoded form's records from pc, each as its statement would run,
// while the statement at pc has a record and the last one went on; leaves pc
// after them, counts them in underHold and releases the hold when it reaches
// statementsPerHold. length is the code's usable length. Gives the last
// result, or kRunFromByteCode when no statement ran and the one at pc runs
// from the byte code. Decoded statements never change the running program.
//
// RunDecodedRecords is the loop from the record index of the statement at pc.
[[gnu::always_inline]] inline int RunDecodedRecords(TDecodedProgram& form, TRtObject& program, int length, int& pc,
                                                    std::int32_t index, TValueLockHold& lock, int& underHold,
                                                    int statementsPerHold);
[[gnu::always_inline]] inline int RunDecodedStatements(TDecodedProgram& form, TRtObject& program, int length, int& pc,
                                                       TValueLockHold& lock, int& underHold, int statementsPerHold) {
    std::int32_t index = form.EntryRecord;
    if (pc != form.EntryAt) [[unlikely]] {
        index = decoded::RecordIndexAt(form, program, length, pc);
        if (index < 0)
            return kRunFromByteCode;
        form.EntryAt = pc;
        form.EntryRecord = index;
    }
    return RunDecodedRecords(form, program, length, pc, index, lock, underHold, statementsPerHold);
}

[[gnu::always_inline]] inline int RunDecodedRecords(TDecodedProgram& form, TRtObject& program, int length, int& pc,
                                                    std::int32_t index, TValueLockHold& lock, int& underHold,
                                                    int statementsPerHold) {
    using namespace decoded;
    int held = underHold;
    int result = kRunFromByteCode;
    lock.Take();
    for (;;) {
        const TDecodedRecord& r = form.Records[static_cast<std::size_t>(index)];
        int ran = RunResult::GoOn;
        // The record's way on, when it went on to a place inside the code:
        // its record there is kept with it.
        const TDecodedNext* way = nullptr;
        switch (r.Kind) {
        [[likely]] case TDecodedRecord::TKind::Sum: {
            TRtVariable* var = r.Var;
            std::int64_t sum = 0;
            bool done = false;
            if (var->Value.Type == TRtValueType::rvInt && var->Owner == nullptr) [[likely]] {
                if (r.IncrementOf) {
                    done = r.IncrementOf->Type == TRtValueType::rvInt;
                    sum = PayloadInt(*r.IncrementOf) + r.IncrementBy;
                } else if (r.Bounded) {
                    const TIntStep* steps = form.Steps.data() + r.FirstStep;
                    done = RunIntSteps(steps, sum) == TIntSum::Done;
                }
            }
            if (done) [[likely]] {
                StoreIntPayload(var->Value, Saturated(sum));
                pc = r.End;
                way = &r.Next;
                // An IF of one comparison after it runs here, as one more
                // statement under the hold.
                if (r.CompareNext && held + 1 != statementsPerHold) {
                    const std::int32_t compare = Expect(r.Next.Record, index);
                    if (CompareInts(form.Records[static_cast<std::size_t>(compare)], program, pc, way, ran)) {
                        ++held;
                        index = compare;
                    }
                }
            } else {
                ran = RunSumFrom(form, r, program, pc, lock);
            }
            break;
        }
        case TDecodedRecord::TKind::Compare:
            if (!CompareInts(r, program, pc, way, ran))
                ran = RunCompareFrom(r, program, pc, lock);
            break;
        case TDecodedRecord::TKind::Condition: {
            const TDecodedCondItem* items = form.CondItems.data() + r.First;
            const int holds = ConditionHolds(items, items + r.Count);
            if (holds < 0) {
                ran = kRunFromByteCode;
                break;
            }
            if (r.TargetsAbsolute == AbsoluteJumpTargets.load(std::memory_order_relaxed)) {
                way = PickByJump(holds != 0, &r.Next, &r.ElseNext);
                if (way->At >= 0) {
                    pc = way->At;
                    if (pc <= r.Start) {
                        program.Resume.store(true, std::memory_order_release);
                        ran = RunResult::Yield;
                    }
                    break;
                }
                way = nullptr;
            }
            ran = RunBranchFrom(r, holds != 0, program, pc, lock);
            break;
        }
        case TDecodedRecord::TKind::Text:
            ran = RunText(form, r, program, pc, lock);
            if (ran == RunResult::GoOn)
                way = &r.Next;
            break;
        default: // Jump
            if (r.Next.At >= 0) {
                pc = r.Next.At;
                if (pc < r.End) {
                    program.Resume.store(true, std::memory_order_release);
                    ran = RunResult::Yield;
                }
                way = &r.Next;
            } else {
                ran = RunJumpFrom(r, program, pc, lock);
            }
            break;
        }
        if (ran == kRunFromByteCode)
            break;
        result = ran;
        if (++held == statementsPerHold) {
            lock.Release();
            lock.Take();
            held = 0;
        }
        if (ran <= 0)
            break;
        std::int32_t next = way ? way->Record : TDecodedProgram::kUntried;
        if (next == TDecodedProgram::kUntried) {
            const bool keep = way != nullptr;
            const bool elseWay = way == &r.ElseNext;
            next = RecordIndexAt(form, program, length, pc); // may add records: r and way are not used after it
            if (keep) {
                TDecodedRecord& kept = form.Records[static_cast<std::size_t>(index)];
                (elseWay ? kept.ElseNext : kept.Next).Record = next;
                if (kept.Kind == TDecodedRecord::TKind::Sum && next >= 0)
                    kept.CompareNext =
                            form.Records[static_cast<std::size_t>(next)].Kind == TDecodedRecord::TKind::Compare;
            }
        }
        if (next < 0)
            break;
        index = Expect(next, index);
    }
    underHold = held;
    return result;
}
