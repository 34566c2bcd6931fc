#include "engine/core/macro/Expressions.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "common/ByteCode.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/CodeView.h"
#include "engine/core/macro/SumSteps.h"
#include "engine/core/convert/StoreConversion.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"
#include "engine/core/convert/ValueConvert.h"

using bytecode::Math;
using bytecode::OperandKind;
using bytecode::Token;

namespace {

constexpr std::uint8_t Byte(Token t) { return static_cast<std::uint8_t>(t); }

using namespace sumsteps;

// An operand as a number: int and double as they are, every other type its
// payload as an unsigned 32-bit number.
TNum OperandNumber(const TRtValue& v) {
    if (v.Type == TRtValueType::rvInt)
        return TNum::Int(v.Int());
    if (v.Type == TRtValueType::rvDouble)
        return TNum::Real(v.Double());
    return TNum::Int(static_cast<std::uint32_t>(v.Int()));
}

TNum ApplyFunction(std::uint8_t letter, const TNum& n) {
    if (letter < static_cast<std::uint8_t>(Math::Sin) || letter > static_cast<std::uint8_t>(Math::Zero))
        return n;
    const double x = n.AsDouble();
    switch (static_cast<Math>(letter)) {
    case Math::Sin:
        return TNum::Real(Finite(std::sin(x)));
    case Math::ASin:
        return TNum::Real(Finite(std::asin(x)));
    case Math::Cos:
        return TNum::Real(Finite(std::cos(x)));
    case Math::ACos:
        return TNum::Real(Finite(std::acos(x)));
    case Math::Tan:
        return TNum::Real(Finite(std::tan(x)));
    case Math::ATan:
        return TNum::Real(Finite(std::atan(x)));
    case Math::Sqrt:
        return TNum::Real(Finite(std::sqrt(x)));
    case Math::Ln:
        return TNum::Real(Finite(std::log(x)));
    case Math::Exp:
        return TNum::Real(Finite(std::exp(x)));
    case Math::Log:
        return TNum::Real(Finite(std::log10(x)));
    case Math::Abs:
        return TNum::Real(std::fabs(x));
    default: // Zero
        return TNum::Int(0);
    }
}

TRtValue Typed(const TNum& sum, TRtValueType wanted) {
    if (wanted == TRtValueType::rvDouble)
        return TRtValue::MakeDouble(sum.AsDouble());
    return TRtValue::MakeInt(TruncToInt32(sum.AsDouble()), wanted);
}

// Any operand as ReadOperandAt reads it, as a number (see ReadNumber).
[[gnu::noinline]] TNum ReadOtherNumber(TCodeView& code, TValueLockHold& lock, TRtValueType& wanted) {
    bool read = false;
    TRtVariable* source = nullptr;
    const TRtValue v = ReadOperandAt(code, lock, wanted, read, source);
    if (wanted == TRtValueType::None)
        wanted = v.Type;
    return OperandNumber(v);
}

// A variable's int, double or bool value as the number ReadOperandAt and
// OperandNumber give for the wanted type, int or double; false for the
// variable's other types.
[[gnu::always_inline]] inline bool VariableNumber(const TRtValue& value, TRtValueType wanted, TNum& n) {
    const bool asInt = wanted == TRtValueType::rvInt;
    switch (value.Type) {
    case TRtValueType::rvInt:
        n = asInt ? TNum::Int(PayloadInt(value)) : TNum::Real(PayloadInt(value));
        return true;
    case TRtValueType::rvDouble:
        n = asInt ? TNum::Int(TruncToInt32(PayloadDouble(value))) : TNum::Real(PayloadDouble(value));
        return true;
    case TRtValueType::rvBool:
        n = asInt ? TNum::Int(value.Bool() ? 1 : 0) : TNum::Real(value.Bool() ? 1.0 : 0.0);
        return true;
    default:
        return false;
    }
}

// Reads the operands of a numeric expression from a local copy of the view's
// bytes and counter, as the wanted type (None: the type
// of the first operand, which then becomes the wanted type).
struct TSumReader {
    TCodeView& Code;
    TValueLockHold& Lock;
    TRtValueType Wanted;
    const std::uint8_t* Bytes = Code.Code;
    int Length = Code.Length;
    int Pc = Code.Pc;
    bool Numeric = IsNumeric(Wanted);

    static bool IsNumeric(TRtValueType t) { return t == TRtValueType::rvInt || t == TRtValueType::rvDouble; }

    // The operand at Pc as a number; Pc moves past it. Constants and int,
    // double and bool variables are read straight; everything else as
    // ReadOperandAt reads it.
    [[gnu::always_inline]] TNum Operand() {
        const std::uint8_t* at = Bytes + Pc;
        const int left = Length - Pc;
        if (left >= 3) {
            const std::uint8_t kind = at[1];
            if (kind == static_cast<std::uint8_t>(OperandKind::Byte) && Numeric) {
                Pc += 3;
                return TNum::Int(at[2]);
            }
            if (left >= 6) {
                if (kind == static_cast<std::uint8_t>(OperandKind::Variable)) {
                    if (const TRtVariable* var = VarAt(Code.Int32At(Pc + 2))) {
                        Lock.Take();
                        if (Wanted == TRtValueType::None) {
                            Wanted = var->Value.Type;
                            Numeric = IsNumeric(Wanted);
                        }
                        TNum n;
                        if (Numeric && VariableNumber(var->Value, Wanted, n)) {
                            Pc += 6;
                            return n;
                        }
                    }
                } else if (kind == static_cast<std::uint8_t>(OperandKind::Int) && Numeric) {
                    Pc += 6;
                    return TNum::Int(Code.Int32At(Pc - 4));
                }
            }
        }
        return Other();
    }

    // Any other operand, read on the view.
    TNum Other() {
        Code.Pc = Pc;
        TRtValueType wanted = Wanted; // a copy: the reader's fields stay in registers
        const TNum n = ReadOtherNumber(Code, Lock, wanted);
        Wanted = wanted;
        Numeric = IsNumeric(wanted);
        Bytes = Code.Code; // a built-in function call reloads the view
        Length = Code.Length;
        Pc = Code.Pc;
        return n;
    }
};

// The numeric loop from the program counter up to 1F or the end of the code.
// The level being worked on is a local (kept in registers); the levels around
// it wait in outer, saved at their '(' and set up when entered. refused: the
// code nests too deep or closes a parenthesis that is not open.
TNum EvalSum(TCodeView& code, TValueLockHold& lock, TRtValueType& wanted, int level, bool& ok, bool& refused) {
    TLevel outer[kLevels];
    if (level > 0)
        outer[0].Reset();
    TLevel l;
    l.Reset();
    ok = false;
    TSumReader in{code, lock, wanted};
    if (in.Pc < 0)
        in.Length = 0; // nothing to read; the counter stays where it is
    while (in.Pc < in.Length) {
        const std::uint8_t b = in.Bytes[in.Pc];
        if (b == Byte(Token::Operand)) {
            Store(l, in.Operand());
            continue;
        }
        switch (b) {
        case Byte(Token::ExprClose):
            ok = true;
            ++in.Pc;
            goto end;
        case Byte(Token::Mul):
        case Byte(Token::Div):
        case Byte(Token::Mod):
            ApplyMul(l);
            l.Mul = b;
            break;
        case Byte(Token::Add):
        case Byte(Token::Sub):
            ApplyMul(l);
            ApplyAdd(l);
            l.Add = b;
            break;
        case Byte(Token::Open):
            if (level + 1 >= kLevels) {
                refused = true;
                code.Pc = in.Pc;
                wanted = in.Wanted;
                return TNum::Int(0);
            }
            outer[level++] = l;
            l.Reset();
            break;
        case Byte(Token::Close): {
            if (level == 0) {
                refused = true;
                code.Pc = in.Pc;
                wanted = in.Wanted;
                return TNum::Int(0);
            }
            ApplyMul(l);
            ApplyAdd(l);
            const TNum inner = l.Sum;
            l = outer[--level];
            Store(l, ApplyFunction(l.Function, inner));
            l.Function = 0;
            break;
        }
        default:
            if (in.Pc + 1 < in.Length && in.Bytes[in.Pc + 1] == Byte(Token::Open))
                l.Function = b;
            break;
        }
        ++in.Pc;
    }
end:
    if (in.Pc >= 0)
        code.Pc = in.Pc;
    wanted = in.Wanted;
    ApplyMul(l);
    ApplyAdd(l);
    return l.Sum;
}

TRtValue EvalNumeric(TCodeView& code, TValueLockHold& lock, TRtValueType wanted, int level, bool& ok) {
    bool refused = false;
    const TNum sum = EvalSum(code, lock, wanted, level, ok, refused);
    if (refused) {
        ok = false;
        return {};
    }
    return Typed(sum, wanted);
}

TRtValue EvalWhole(TCodeView& code, TValueLockHold& lock, TRtValueType wanted, int level, bool& ok) {
    if (wanted == TRtValueType::rvText) {
        bool closed = false;
        std::string text = EvalTextConcatAt(code, lock, &closed);
        ok = closed;
        return TRtValue::MakeText(std::move(text));
    }
    return EvalNumeric(code, lock, wanted, level, ok);
}

bool IsFunctionLetter(std::uint8_t b) { return b >= 'B' && b <= 'O'; }

// A 1-byte or 4-byte constant of a text expression, read as ReadConstantAt
// reads it.
std::int32_t ReadIntConstantAt(TCodeView& code, std::uint8_t kind) {
    code.Step();
    if (kind != static_cast<std::uint8_t>(OperandKind::Byte))
        return code.ReadInt32();
    const std::int32_t n = code.Peek();
    code.Step();
    return n;
}

// The decimal digits IntToCStr gives.
void AppendInt(std::string& out, std::int32_t n) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// The text std::to_chars gives for value in fixed form with the decimals
// (0 to 9), added to out. Values below 10^9 are rounded here, exactly: the
// value times 10^decimals is a binary fraction that 128 bits hold, rounded
// half to even as to_chars rounds; all others go through to_chars.
void AppendFixed(std::string& out, double value, int decimals) {
    static constexpr std::uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};
    if (!(std::fabs(value) < 1e9)) { // also NaN and infinities
        char digits[400];
        const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
        out.append(digits, end);
        return;
    }
    // |value| = mantissa / 2^shift; zero and subnormals are far below half a unit.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t units = 0; // |value| * 10^decimals, rounded; below 10^18
    const int shift = 1075 - biased; // above 22: |value| is below 2^30
    if (biased != 0 && shift < 128) {
        using U128 = unsigned __int128;
        const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        const U128 scaled = static_cast<U128>(mantissa) * kPow10[decimals];
        U128 whole = scaled >> shift;
        const U128 rest = scaled - (whole << shift);
        const U128 half = static_cast<U128>(1) << (shift - 1);
        if (rest > half || (rest == half && (whole & 1) != 0))
            ++whole;
        units = static_cast<std::uint64_t>(whole);
    }
    if (std::signbit(value))
        out += '-';
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, units / kPow10[decimals]).ptr);
    if (decimals == 0)
        return;
    std::uint64_t part = units % kPow10[decimals];
    char tail[9];
    for (int i = decimals - 1; i >= 0; --i) {
        tail[i] = static_cast<char>('0' + part % 10);
        part /= 10;
    }
    out += '.';
    out.append(tail, static_cast<std::size_t>(decimals));
}

// The variable's value as text, as GetVarValueAs(var, rvText) gives it, added
// to out; ints, doubles, bools and texts without a copy of their own.
void AppendValueText(std::string& out, const TRtVariable& var) {
    const TRtValue& value = var.Value;
    switch (value.Type) {
    case TRtValueType::rvText:
        if (value.Text)
            out += *value.Text;
        return;
    case TRtValueType::rvInt:
        AppendInt(out, value.Int());
        return;
    case TRtValueType::rvBool:
        out += value.Bool() ? "WAHR" : "FALSCH";
        return;
    case TRtValueType::rvDouble: {
        const std::size_t from = out.size();
        AppendFixed(out, value.Double(), var.Decimals > 9 ? 9 : var.Decimals);
        if (!UseDecimalPoint.load(std::memory_order_relaxed))
            std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), '.', ',');
        return;
    }
    default: {
        const TRtValue text = GetVarValueAs(var, TRtValueType::rvText);
        if (text.Text)
            out += *text.Text;
        return;
    }
    }
}

} // namespace

void AppendVariableText(std::string& out, const TRtVariable& var) { AppendValueText(out, var); }

TRtValue EvalExpressionAt(TCodeView& code, TValueLockHold& lock, TRtValueType wanted, bool& ok) {
    ok = false;
    const std::uint8_t b = code.Peek();
    if (b == Byte(Token::ExprOpen)) {
        code.Step();
        return EvalWhole(code, lock, wanted, 1, ok);
    }
    if (IsFunctionLetter(b)) {
        code.Step();
        if (code.Peek() != Byte(Token::Open))
            return {};
        return EvalWhole(code, lock, wanted, 0, ok);
    }
    if (b == Byte(Token::Operand)) {
        TRtVariable* source = nullptr;
        return ReadOperandAt(code, lock, wanted, ok, source);
    }
    return {};
}

double EvalSumAt(TCodeView& code, TValueLockHold& lock, TRtValueType wanted, bool& ok) {
    bool refused = false;
    const TNum sum = EvalSum(code, lock, wanted, 1, ok, refused);
    if (refused)
        ok = false;
    return sum.AsDouble();
}

TRtValue EvalExpression(TRtValueType wanted, bool& ok) {
    TCodeView code(CurrentProgram.load(std::memory_order_relaxed));
    TValueLockHold lock;
    TRtValue v = EvalExpressionAt(code, lock, wanted, ok);
    code.Sync();
    return v;
}

std::string EvalTextConcatAt(TCodeView& code, TValueLockHold& lock, bool* closed) {
    constexpr std::uint8_t kEnd = 255;
    constexpr std::uint8_t kLastTextByte = 159;
    if (closed)
        *closed = false;
    code.Step();
    std::string out;
    // Each operand is read; it joins the text when a '+', the end byte or 1F
    // follows it, or when it is the first to give text.
    auto joins = [&]() {
        const std::uint8_t next = code.Peek();
        return next == Byte(Token::Add) || next == kEnd || next == Byte(Token::ExprClose) || out.empty();
    };
    while (code.Left()) {
        const std::uint8_t kind = code.Code[code.Pc];
        if (kind == Byte(Token::ExprClose)) {
            code.Step();
            if (closed)
                *closed = true;
            break;
        }
        if (kind == kEnd || kind > kLastTextByte)
            break;
        switch (static_cast<OperandKind>(kind)) {
        case OperandKind::Byte:
        case OperandKind::Int: {
            const std::int32_t n = ReadIntConstantAt(code, kind);
            if (joins())
                AppendInt(out, n);
            break;
        }
        case OperandKind::Variable: {
            code.Step();
            const TRtVariable* var = VariableAt(code.ReadInt32());
            if (var) {
                lock.Take();
                if (joins())
                    AppendValueText(out, *var);
            }
            break;
        }
        case OperandKind::Function:
        case OperandKind::ObjectFunction: {
            TRtValue v = CallBuiltinAt(code, lock, kind, TRtValueType::rvText, false);
            if (joins() && v.Type != TRtValueType::None && ConvertValue(TRtValueType::rvText, v, nullptr) && v.Text)
                out += *v.Text;
            break;
        }
        default:
            // Not an operand: the text ends here.
            return out;
        }
        if (out.size() > kMaxTextExpression)
            out.resize(kMaxTextExpression);
        if (code.Peek() == Byte(Token::Add)) {
            code.Step(); // '+'
            code.Step(); // operand token of the next operand
        }
    }
    return out;
}

std::string EvalTextConcat(bool* closed) {
    TCodeView code(CurrentProgram.load(std::memory_order_relaxed));
    TValueLockHold lock;
    std::string text = EvalTextConcatAt(code, lock, closed);
    code.Sync();
    return text;
}

void ExpandObjectRefs(TRtValue& value) {
    constexpr int kMaxReplacements = 256;
    if (value.Type != TRtValueType::rvText || !value.Text)
        return;
    std::string& text = *value.Text;
    for (int n = 0; n < kMaxReplacements && text.size() <= kMaxTextExpression; ++n) {
        const std::size_t open = text.find("%<");
        if (open == std::string::npos)
            return;
        const std::size_t close = text.find('>');
        if (close == std::string::npos || close <= open + 2)
            return;
        std::string name = text.substr(open + 2, close - open - 2);
        CStrUpper(name);
        std::string replacement;
        const TRtObject* object = ObjectAt(FindObjectByName(name));
        if (object && object->ValueVar) {
            TRtValue v = GetVarValueAs(*object->ValueVar, TRtValueType::rvText);
            if (v.Text)
                replacement = std::move(*v.Text);
        }
        text.replace(open, close - open + 1, replacement);
    }
}
