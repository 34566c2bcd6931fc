// The IF statement: condition tokens evaluated left to right with AND, OR,
// NOT and parentheses, then a jump to the THEN or ELSE target.
#include <cstdint>
#include <string>

#include "common/ByteCode.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/CodeView.h"
#include "engine/core/DateTime.h"
#include "engine/core/macro/ConditionTests.h"
#include "engine/core/macro/Expressions.h"
#include "engine/core/macro/Orderings.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/convert/StoreConversion.h"
#include "engine/core/macro/ProgramFlow.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/macro/Statements.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/convert/ValueLists.h"

using bytecode::Cond;
using bytecode::Token;
using T = TRtValueType;

namespace {

constexpr std::uint8_t Byte(Cond c) { return static_cast<std::uint8_t>(c); }

using namespace conditiontests;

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

// The evaluation of one IF condition. Tokens are read left to right from a
// local copy of the view's bytes and counter; readers that work on the view
// (expressions, text operands, function calls) get the counter handed over
// and give it back (Sync and Load).
class TConditionRun {
public:
    TConditionRun(TCodeView& code, TValueLockHold& lock) : code_(code), lock_(lock) { levels_[0] = TCondLevel::Fresh(); }

    // Runs up to E0 (stepped over), the end of the code, or an OR at level 0
    // after a true result. False when an operand gives no value.
    bool Run() {
        if (pc_ < 0)
            length_ = 0; // outside the code: nothing to read, the counter stays
        while (pc_ < length_) {
            const std::uint8_t b = bytes_[pc_];
            TCondLevel& l = levels_[static_cast<std::size_t>(level_)];
            switch (b) {
            case static_cast<std::uint8_t>(Token::Operand):
                if (!Operand())
                    return false;
                continue;
            case static_cast<std::uint8_t>(Token::ExprOpen):
                if (!ReadOther(false))
                    return false;
                continue;
            case Byte(Cond::End):
                ++pc_;
                Sync();
                return true;
            case Byte(Cond::Equal):
            case Byte(Cond::NotEqual):
            case Byte(Cond::Less):
            case Byte(Cond::LessEqual):
            case Byte(Cond::Greater):
            case Byte(Cond::GreaterEqual):
            case Byte(Cond::Pattern):
            case Byte(Cond::Weekday):
                cmp_ = b;
                break;
            case Byte(Cond::IsFalse):
                Combine(PayloadZero(FirstValue()));
                break;
            case Byte(Cond::IsTrue):
                Combine(!PayloadZero(FirstValue()));
                break;
            case Byte(Cond::IsLast):
                Combine(FirstValue().Int() == ListMaxIndex(firstVar_));
                break;
            case Byte(Cond::Between):
                ++pc_;
                if (!ReadBetween())
                    return false;
                continue;
            case Byte(Cond::Not):
                l.Not = true;
                break;
            case Byte(Cond::And):
            case Byte(Cond::Or):
                l.Left = result_;
                l.Op = b;
                if (b == Byte(Cond::Or) && level_ == 0 && result_) {
                    ++pc_;
                    Sync();
                    return true;
                }
                break;
            case Byte(Cond::Open):
                if (level_ < kCondLevels - 1 && !waiting_) {
                    TCondLevel& inner = levels_[static_cast<std::size_t>(++level_)];
                    inner = TCondLevel::Fresh();
                    inner.Saved = result_;
                    result_ = true;
                }
                break;
            case Byte(Cond::Close):
                if (level_ > 0) {
                    const bool saved = l.Saved;
                    const std::uint8_t op = levels_[static_cast<std::size_t>(--level_)].Op;
                    if (op == Byte(Cond::Or))
                        result_ = saved || result_;
                    else if (op == Byte(Cond::And))
                        result_ = saved && result_;
                }
                break;
            default:
                break;
            }
            ++pc_;
        }
        Sync();
        return true;
    }

    // The result, with a NOT still pending at the level the run ended on.
    bool Result() const { return levels_[static_cast<std::size_t>(level_)].Not ? !result_ : result_; }

private:
    void Combine(bool v) {
        TCondLevel& l = levels_[static_cast<std::size_t>(level_)];
        if (l.Not) {
            v = !v;
            l.Not = false;
        }
        result_ = l.Op == Byte(Cond::Or) ? (l.Left || v) : (l.Left && v);
        waiting_ = false;
        cmp_ = 0;
    }

    // The first operand as a value (built from the simple one on first use).
    const TRtValue& FirstValue() {
        if (firstIsSimple_) {
            first_ = simpleFirst_.ToValue();
            firstIsSimple_ = false;
        }
        return first_;
    }

    // A constant or an int, double or bool variable at the counter, read as
    // its own type; false, with nothing read, for every other operand.
    [[gnu::always_inline]] bool ReadSimpleValue(TSimpleValue& out, TRtVariable*& source) {
        const int left = length_ - pc_;
        if (left < 3)
            return false;
        const std::uint8_t kind = bytes_[pc_ + 1];
        if (kind == static_cast<std::uint8_t>(bytecode::OperandKind::Byte)) {
            out = {T::rvInt, bytes_[pc_ + 2], 0.0};
            source = nullptr;
            pc_ += 3;
            return true;
        }
        if (left < 6)
            return false;
        const std::int32_t n = code_.Int32At(pc_ + 2);
        if (kind == static_cast<std::uint8_t>(bytecode::OperandKind::Int)) {
            out = {T::rvInt, n, 0.0};
            source = nullptr;
            pc_ += 6;
            return true;
        }
        if (kind != static_cast<std::uint8_t>(bytecode::OperandKind::Variable))
            return false;
        TRtVariable* var = VarAt(n);
        if (!var)
            return false;
        lock_.Take();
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
        pc_ += 6;
        return true;
    }

    // An operand token: simple operands here, every other one in ReadOther.
    [[gnu::always_inline]] bool Operand() {
        TSimpleValue simple;
        TRtVariable* source = nullptr;
        if (!waiting_ || cmp_ == 0) {
            if (!ReadSimpleValue(simple, source))
                return ReadOther(true);
            simpleFirst_ = simple;
            firstIsSimple_ = true;
            firstVar_ = source;
            if (simple.Type == T::rvBool)
                Combine(simple.I != 0);
            else
                waiting_ = true;
            return true;
        }
        if (cmp_ == Byte(Cond::Pattern) || cmp_ == Byte(Cond::Weekday) ||
            !ReadSimpleValue(simple, source))
            return ReadOther(true);
        bool holds = false;
        if (firstIsSimple_ && CompareSimple(simpleFirst_, simple, cmp_, holds))
            Combine(holds);
        else
            Combine(Compare(FirstValue(), firstVar_, simple.ToValue(), cmp_));
        return true;
    }

    // An operand or expression read as a value by ReadTestValue.
    [[gnu::noinline]] bool ReadOther(bool isOperand) {
        TRtValue v;
        TRtVariable* source = nullptr;
        Sync();
        if (!waiting_ || cmp_ == 0) {
            const bool ok = ReadTestValue(code_, lock_, T::None, v, source);
            Load();
            if (!ok)
                return false;
            first_ = std::move(v);
            firstIsSimple_ = false;
            firstVar_ = source;
            if (isOperand && first_.Type == T::rvBool)
                Combine(first_.Bool());
            else
                waiting_ = true;
            return true;
        }
        const bool asText = cmp_ == Byte(Cond::Pattern) || cmp_ == Byte(Cond::Weekday);
        const bool ok = ReadTestValue(code_, lock_, asText ? T::rvText : T::None, v, source);
        Load();
        if (!ok)
            return false;
        Combine(Compare(FirstValue(), firstVar_, std::move(v), cmp_));
        return true;
    }

    // The two values after BETWEEN, read as the first operand's type.
    [[gnu::noinline]] bool ReadBetween() {
        TRtValue x, y;
        TRtVariable* unused = nullptr;
        Sync();
        const bool ok = ReadTestValue(code_, lock_, FirstValue().Type, x, unused) &&
                        ReadTestValue(code_, lock_, first_.Type, y, unused);
        Load();
        if (!ok)
            return false;
        Combine(Between(FirstValue(), x, y));
        return true;
    }

    void Sync() { code_.Pc = pc_; }
    void Load() {
        bytes_ = code_.Code;
        length_ = code_.Length;
        pc_ = code_.Pc;
    }

    TCodeView& code_;
    TValueLockHold& lock_;
    const std::uint8_t* bytes_ = code_.Code;
    int length_ = code_.Length;
    int pc_ = code_.Pc;

    TCondLevel levels_[kCondLevels];
    int level_ = 0;
    bool result_ = true;
    TRtValue first_;
    TSimpleValue simpleFirst_{};
    bool firstIsSimple_ = false; // the first operand is in simpleFirst_, not yet in first_
    TRtVariable* firstVar_ = nullptr;
    bool waiting_ = false;    // a first operand waits for its comparison
    std::uint8_t cmp_ = 0;    // the comparison remembered for it
};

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

    TConditionRun run(code, lock);
    if (!run.Run()) {
        // An operand without a value: the ELSE target, and the run stops.
        if (elseTarget >= 0 && elseTarget < code.Length)
            code.Pc = static_cast<int>(elseTarget);
        return RunResult::Stop;
    }
    return TransferAt(code, lock, run.Result() ? thenTarget : elseTarget, static_cast<std::int64_t>(start) + 1);
}

int EvalCondition() {
    TCodeView code(CurrentProgram.load(std::memory_order_relaxed));
    TValueLockHold lock;
    const int result = EvalConditionAt(code, lock);
    code.Sync();
    return result;
}
