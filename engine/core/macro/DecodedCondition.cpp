// The compound conditions of decoded IF records: the byte code's evaluation
// (Conditions.cpp) on the record's tokens, for operands that hold an int, a
// double or a bool.
#include <cstdint>

#include "common/ByteCode.h"
#include "engine/core/macro/CodeView.h"
#include "engine/core/macro/ConditionTests.h"
#include "engine/core/macro/DecodedProgram.h"
#include "engine/core/macro/DecodedRun.h"

using bytecode::Cond;
using namespace conditiontests;
using T = TRtValueType;

namespace {

constexpr std::uint8_t Byte(Cond c) { return static_cast<std::uint8_t>(c); }

// Reads an operand as an int, a double or a bool. A value of another type returns false and leaves
// out untouched, and ConditionHolds then gives up with -1.
[[gnu::always_inline]] inline bool ReadSimple(const TDecodedOperand& operand, TSimpleValue& out) {
    if (!operand.IsVariable) {
        out = {T::rvInt, operand.Value, 0.0};
        return true;
    }
    const TRtValue& value = *operand.Src;
    switch (value.Type) {
    case T::rvInt:
        out = {T::rvInt, PayloadInt(value), 0.0};
        return true;
    case T::rvDouble:
        out = {T::rvDouble, 0, PayloadDouble(value)};
        return true;
    case T::rvBool:
        out = {T::rvBool, value.Bool() ? 1 : 0, 0.0};
        return true;
    default:
        return false;
    }
}

} // namespace

namespace decoded {

// Goes through the tokens once, from left to right, and returns 1 or 0, or -1 as soon as an
// operand can't be read. An empty range gives 1, since result starts as true.
int ConditionHolds(const TDecodedCondItem* item, const TDecodedCondItem* end) {
    TCondLevel levels[kCondLevels];
    levels[0] = TCondLevel::Fresh();
    int level = 0;
    bool result = true;
    bool waiting = false; // a first operand waits for its comparison
    std::uint8_t cmp = 0; // the comparison remembered for it
    TSimpleValue first{};
    // Joins one finished test to its level: a pending NOT flips v once and is used up, then v
    // meets Left by OR, or by AND for any other Op.
    const auto combine = [&](bool v) {
        TCondLevel& l = levels[level];
        if (l.Not) {
            v = !v;
            l.Not = false;
        }
        result = l.Op == Byte(Cond::Or) ? (l.Left || v) : (l.Left && v);
        waiting = false;
        cmp = 0;
    };
    for (; item != end; ++item) {
        TCondLevel& l = levels[level];
        const std::uint8_t token = item->Token;
        switch (token) {
        case static_cast<std::uint8_t>(bytecode::Token::Operand): {
            TSimpleValue value;
            if (!ReadSimple(item->Operand, value))
                return -1;
            // A bool in first place is a whole test and is combined at once. An int or a double
            // waits for a comparison and a second operand; with no comparison in between, the next
            // operand replaces it.
            if (!waiting || cmp == 0) {
                first = value;
                if (value.Type == T::rvBool)
                    combine(value.I != 0);
                else
                    waiting = true;
            } else {
                bool holds = false;
                CompareSimple(first, value, cmp, holds); // cmp is an ordering here
                combine(holds);
            }
            break;
        }
        case Byte(Cond::Not):
            l.Not = true;
            break;
        case Byte(Cond::And):
        case Byte(Cond::Or):
            l.Left = result;
            l.Op = token;
            // A true left side settles an OR outside the parentheses, so the remaining tokens are
            // not read, not even an operand that would give -1.
            if (token == Byte(Cond::Or) && level == 0 && result)
                return levels[level].Not ? 0 : 1;
            break;
        case Byte(Cond::Open):
            if (level < kCondLevels - 1 && !waiting) {
                TCondLevel& inner = levels[++level];
                inner = TCondLevel::Fresh();
                inner.Saved = result;
                result = true;
            }
            break;
        case Byte(Cond::Close):
            if (level > 0) {
                // The outer level's operator joins the saved and the inner result: saved true and
                // inner false give false after AND, true after OR. With neither operator the inner
                // result stands.
                const bool saved = l.Saved;
                const std::uint8_t op = levels[--level].Op;
                if (op == Byte(Cond::Or))
                    result = saved || result;
                else if (op == Byte(Cond::And))
                    result = saved && result;
            }
            break;
        default: // a comparison
            cmp = token;
            break;
        }
    }
    // A NOT before a parenthesis is still pending here unless a later test at its level used it
    // up, so in NOT (a = 1) an inner result of true ends as 0.
    return (levels[level].Not ? !result : result) ? 1 : 0;
}

} // namespace decoded
