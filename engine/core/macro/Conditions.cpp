// The IF statement: condition tokens evaluated left to right with AND, OR,
// NOT and parentheses, then a jump to the THEN or ELSE target.
#include <cstdint>
#include <string>

#include "common/ByteCode.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/CodeView.h"
#include "engine/core/schedule/DateTime.h"
#include "engine/core/macro/Expressions.h"
#include "engine/core/macro/Orderings.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/macro/ProgramFlow.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/macro/Statements.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"
#include "engine/core/values/ValueConvert.h"
#include "engine/core/values/ValueLists.h"

using bytecode::Cond;
using bytecode::Token;
using T = TRtValueType;

namespace {

constexpr std::uint8_t Byte(Cond c) { return static_cast<std::uint8_t>(c); }

// Level 0 and up to 31 nested parentheses.
constexpr int kCondLevels = 32;

// Set up when its level is entered, not for all levels at the start.
struct TCondLevel {
    bool Left;       // running result saved by the last AND or OR
    bool Not;        // NOT pending for the next test
    bool Saved;      // running result saved at the '(' that opened the level
    std::uint8_t Op; // AND, OR or none (as AND)

    static TCondLevel Fresh() { return {true, false, true, 0}; }
};

bool IsSignedType(T t) { return t == T::rvListItem || t == T::rvInt || t == T::rvTime; }

using orderings::Holds;
using orderings::Order;

int TextOrder(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    const int c = a->compare(*b); // compares the bytes unsigned
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The text the pattern test matches: texts as they are, times and dates in
// their fixed forms, everything else as converted to text.
std::string PatternText(const TRtValue& v, const TRtVariable* var) {
    switch (v.Type) {
    case T::rvText:
        return v.Text.value_or(std::string());
    case T::rvTime:
        return FormatLocalTime(v.Int());
    case T::rvDate:
        return FormatLocalDate(v.Int());
    case T::rvDateTime:
        return FormatLocalDateTime(v.Int(), ' ');
    default: {
        TRtValue copy = v;
        if (!ConvertValue(T::rvText, copy, var))
            return {};
        return copy.Text.value_or(std::string());
    }
    }
}

bool PatternMatches(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (pattern[i] != '*' && pattern[i] != text[i])
            return false;
    return true;
}

bool WeekdayMatches(const TRtValue& left, const std::string& mask) {
    if (left.Type != T::rvText || !left.Text)
        return false;
    for (int day = 0; day < 7; ++day)
        if (*left.Text == WeekdayName(day))
            return static_cast<std::size_t>(day) < mask.size() && mask[static_cast<std::size_t>(day)] != '0';
    return false;
}

bool Compare(const TRtValue& left, const TRtVariable* leftVar, TRtValue right, std::uint8_t cmp) {
    if (cmp == Byte(Cond::Pattern))
        return PatternMatches(PatternText(left, leftVar), right.Text.value_or(std::string()));
    if (cmp == Byte(Cond::Weekday))
        return WeekdayMatches(left, right.Text.value_or(std::string()));
    if (right.Type != left.Type) {
        const bool textToItem = left.Type == T::rvListItem && right.Type == T::rvText;
        if (!ConvertValue(left.Type, right, left.Type == T::rvListItem ? leftVar : nullptr))
            return textToItem && cmp == Byte(Cond::NotEqual);
    }
    switch (left.Type) {
    case T::rvBool:
        if (cmp == Byte(Cond::Equal))
            return left.Bool() == right.Bool();
        if (cmp == Byte(Cond::NotEqual))
            return left.Bool() != right.Bool();
        return false;
    case T::rvListItem:
    case T::rvInt:
        return Holds(Order(left.Int(), right.Int()), cmp);
    case T::rvDouble:
        return Holds(Order(left.Double(), right.Double()), cmp);
    case T::rvText:
        return Holds(TextOrder(left.Text, right.Text), cmp);
    default:
        return Holds(Order(static_cast<std::uint32_t>(left.Int()), static_cast<std::uint32_t>(right.Int())), cmp);
    }
}

template <typename N> bool InRange(N v, N x, N y) { return x <= y ? (x <= v && v <= y) : (v >= x || v <= y); }

bool Between(const TRtValue& v, const TRtValue& x, const TRtValue& y) {
    if (IsSignedType(v.Type))
        return InRange(v.Int(), x.Int(), y.Int());
    if (v.Type == T::rvDouble)
        return InRange(v.Double(), x.Double(), y.Double());
    return InRange(static_cast<std::uint32_t>(v.Int()), static_cast<std::uint32_t>(x.Int()),
                   static_cast<std::uint32_t>(y.Int()));
}

bool PayloadZero(const TRtValue& v) {
    for (std::uint8_t b : v.Payload)
        if (b != 0)
            return false;
    return true;
}

// One operand or expression of a test; false when it gives no value.
bool ReadTestValue(TCodeView& code, TValueLockHold& lock, T wanted, TRtValue& value, TRtVariable*& source) {
    bool ok = false;
    source = nullptr;
    const std::uint8_t b = code.Peek();
    if (b == static_cast<std::uint8_t>(Token::Operand))
        value = ReadOperandAt(code, lock, wanted, ok, source);
    else if (b == static_cast<std::uint8_t>(Token::ExprOpen))
        value = EvalExpressionAt(code, lock, wanted, ok);
    return ok && value.Type != T::None;
}

// An int, double or bool test value, read without building a TRtValue.
struct TSimpleValue {
    T Type;
    std::int32_t I; // int; bool 0 or 1
    double D;

    TRtValue ToValue() const {
        if (Type == T::rvDouble)
            return TRtValue::MakeDouble(D);
        if (Type == T::rvBool)
            return TRtValue::MakeBool(I != 0);
        return TRtValue::MakeInt(I);
    }
};

// A constant or an int, double or bool variable at the counter, read as its
// own type; false, with nothing read, for every other operand.
bool ReadSimpleValue(TCodeView& code, TValueLockHold& lock, TSimpleValue& out, TRtVariable*& source) {
    if (!code.Has(3) || code.Code[code.Pc] != static_cast<std::uint8_t>(Token::Operand))
        return false;
    const std::uint8_t kind = code.Code[code.Pc + 1];
    if (kind == static_cast<std::uint8_t>(bytecode::OperandKind::Byte)) {
        out = {T::rvInt, code.Code[code.Pc + 2], 0.0};
        source = nullptr;
        code.Pc += 3;
        return true;
    }
    if (!code.Has(6))
        return false;
    if (kind == static_cast<std::uint8_t>(bytecode::OperandKind::Int)) {
        out = {T::rvInt, code.Int32At(code.Pc + 2), 0.0};
        source = nullptr;
        code.Pc += 6;
        return true;
    }
    if (kind != static_cast<std::uint8_t>(bytecode::OperandKind::Variable))
        return false;
    TRtVariable* var = VarAt(code.Int32At(code.Pc + 2));
    if (!var)
        return false;
    lock.Take();
    const TRtValue& value = var->Value;
    switch (value.Type) {
    case T::rvInt:
        out = {T::rvInt, PayloadInt(value), 0.0};
        break;
    case T::rvDouble:
        out = {T::rvDouble, 0, PayloadDouble(value)};
        break;
    case T::rvBool:
        out = {T::rvBool, value.Bool() ? 1 : 0, 0.0};
        break;
    default:
        return false;
    }
    source = var;
    code.Pc += 6;
    return true;
}

// Compare for the orderings of two simple values of the same type, or a
// double against an int; false when Compare has to decide.
bool CompareSimple(const TSimpleValue& left, const TSimpleValue& right, std::uint8_t cmp, bool& holds) {
    if (cmp < Byte(Cond::Equal) || cmp > Byte(Cond::GreaterEqual))
        return false;
    if (left.Type == right.Type) {
        if (left.Type == T::rvInt)
            holds = Holds(Order(left.I, right.I), cmp);
        else if (left.Type == T::rvDouble)
            holds = Holds(Order(left.D, right.D), cmp);
        else
            holds = cmp == Byte(Cond::Equal) ? left.I == right.I : cmp == Byte(Cond::NotEqual) && left.I != right.I;
        return true;
    }
    if (left.Type == T::rvDouble && right.Type == T::rvInt) {
        holds = Holds(Order(left.D, static_cast<double>(right.I)), cmp);
        return true;
    }
    return false;
}

} // namespace

int EvalConditionAt(TCodeView& code, TValueLockHold& lock) {
    if (!code.Program)
        return RunResult::NoProgram;
    const int start = code.Pc - 1; // the statement byte
    code.Step(2);                  // code 5 and the byte after it
    const std::int64_t thenField = code.Pc;
    const std::int32_t thenRaw = code.ReadInt32();
    const std::int32_t elseRaw = code.ReadInt32();
    const bool absolute = AbsoluteJumpTargets.load(std::memory_order_relaxed);
    const std::int64_t thenTarget = absolute ? thenRaw : thenField + thenRaw;
    const std::int64_t elseTarget = absolute ? elseRaw : thenField + elseRaw;

    TCondLevel levels[kCondLevels];
    levels[0] = TCondLevel::Fresh();
    int level = 0;
    bool result = true;
    TRtValue first;
    TSimpleValue simpleFirst{};
    bool firstIsSimple = false; // the first operand is in simpleFirst, not yet in first
    TRtVariable* firstVar = nullptr;
    auto firstValue = [&]() -> const TRtValue& {
        if (firstIsSimple) {
            first = simpleFirst.ToValue();
            firstIsSimple = false;
        }
        return first;
    };
    bool waiting = false;  // a first operand waits for its comparison
    std::uint8_t cmp = 0;  // the comparison remembered for it

    auto combine = [&](bool v) {
        TCondLevel& l = levels[static_cast<std::size_t>(level)];
        if (l.Not) {
            v = !v;
            l.Not = false;
        }
        result = l.Op == Byte(Cond::Or) ? (l.Left || v) : (l.Left && v);
        waiting = false;
        cmp = 0;
    };
    auto unreadable = [&]() {
        if (elseTarget >= 0 && elseTarget < code.Length)
            code.Pc = static_cast<int>(elseTarget);
        return RunResult::Stop;
    };

    bool stop = false;
    while (!stop && code.Left()) {
        const std::uint8_t b = code.Code[code.Pc];
        if (b == Byte(Cond::End)) {
            code.Step();
            break;
        }
        const bool isOperand = b == static_cast<std::uint8_t>(Token::Operand);
        if (isOperand || b == static_cast<std::uint8_t>(Token::ExprOpen)) {
            TRtValue v;
            TRtVariable* source = nullptr;
            TSimpleValue simple;
            if (!waiting || cmp == 0) {
                if (isOperand && ReadSimpleValue(code, lock, simple, source)) {
                    simpleFirst = simple;
                    firstIsSimple = true;
                    firstVar = source;
                    if (simple.Type == T::rvBool)
                        combine(simple.I != 0);
                    else
                        waiting = true;
                    continue;
                }
                if (!ReadTestValue(code, lock, T::None, v, source))
                    return unreadable();
                first = v;
                firstIsSimple = false;
                firstVar = source;
                if (isOperand && v.Type == T::rvBool)
                    combine(v.Bool());
                else
                    waiting = true;
            } else {
                const bool asText = cmp == Byte(Cond::Pattern) || cmp == Byte(Cond::Weekday);
                if (!asText && isOperand && ReadSimpleValue(code, lock, simple, source)) {
                    bool holds = false;
                    if (firstIsSimple && CompareSimple(simpleFirst, simple, cmp, holds))
                        combine(holds);
                    else
                        combine(Compare(firstValue(), firstVar, simple.ToValue(), cmp));
                    continue;
                }
                if (!ReadTestValue(code, lock, asText ? T::rvText : T::None, v, source))
                    return unreadable();
                combine(Compare(firstValue(), firstVar, std::move(v), cmp));
            }
            continue;
        }
        TCondLevel& l = levels[static_cast<std::size_t>(level)];
        switch (static_cast<Cond>(b)) {
        case Cond::Equal:
        case Cond::NotEqual:
        case Cond::Less:
        case Cond::LessEqual:
        case Cond::Greater:
        case Cond::GreaterEqual:
        case Cond::Pattern:
        case Cond::Weekday:
            cmp = b;
            break;
        case Cond::IsFalse:
            combine(PayloadZero(firstValue()));
            break;
        case Cond::IsTrue:
            combine(!PayloadZero(firstValue()));
            break;
        case Cond::IsLast:
            combine(firstValue().Int() == ListMaxIndex(firstVar));
            break;
        case Cond::Between: {
            code.Step();
            TRtValue x, y;
            TRtVariable* unused = nullptr;
            if (!ReadTestValue(code, lock, firstValue().Type, x, unused) ||
                !ReadTestValue(code, lock, first.Type, y, unused))
                return unreadable();
            combine(Between(firstValue(), x, y));
            continue;
        }
        case Cond::Not:
            l.Not = true;
            break;
        case Cond::And:
        case Cond::Or:
            l.Left = result;
            l.Op = b;
            if (b == Byte(Cond::Or) && level == 0 && result)
                stop = true;
            break;
        case Cond::Open:
            if (level < kCondLevels - 1 && !waiting) {
                levels[static_cast<std::size_t>(++level)] = TCondLevel::Fresh();
                levels[static_cast<std::size_t>(level)].Saved = result;
                result = true;
            }
            break;
        case Cond::Close:
            if (level > 0) {
                const bool saved = levels[static_cast<std::size_t>(level)].Saved;
                const std::uint8_t op = levels[static_cast<std::size_t>(--level)].Op;
                if (op == Byte(Cond::Or))
                    result = saved || result;
                else if (op == Byte(Cond::And))
                    result = saved && result;
            }
            break;
        default:
            break;
        }
        code.Step();
    }
    if (levels[static_cast<std::size_t>(level)].Not)
        result = !result;
    return TransferAt(code, lock, result ? thenTarget : elseTarget, static_cast<std::int64_t>(start) + 1);
}

int EvalCondition() {
    TCodeView code(CurrentProgram.load(std::memory_order_relaxed));
    TValueLockHold lock;
    const int result = EvalConditionAt(code, lock);
    code.Sync();
    return result;
}
