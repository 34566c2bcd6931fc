#include "engine/core/macro/Expressions.h"

#include <cmath>
#include <cstdint>

#include "common/ByteCode.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/CodeView.h"
#include "engine/core/macro/SumSteps.h"
#include "engine/core/file/StoreConversion.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"
#include "engine/core/values/ValueConvert.h"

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

// The operand at the counter as a number, read as the wanted type (None: its
// own type, which then becomes the wanted type). Constants and int and
// double variables are read straight; everything else as ReadOperandAt
// reads it.
[[gnu::always_inline]] inline TNum ReadNumber(TCodeView& code, TValueLockHold& lock, TRtValueType& wanted) {
    if (code.Has(6)) {
        const std::uint8_t kind = code.Code[code.Pc + 1];
        if (kind == static_cast<std::uint8_t>(OperandKind::Variable)) {
            TRtVariable* var = VarAt(code.Int32At(code.Pc + 2));
            if (var) {
                lock.Take();
                const TRtValueType own = var->Value.Type;
                if (wanted == TRtValueType::None)
                    wanted = own;
                if (own == wanted && (own == TRtValueType::rvInt || own == TRtValueType::rvDouble)) {
                    code.Pc += 6;
                    return own == TRtValueType::rvInt ? TNum::Int(PayloadInt(var->Value))
                                                      : TNum::Real(PayloadDouble(var->Value));
                }
            }
        } else if (kind == static_cast<std::uint8_t>(OperandKind::Int) &&
                   (wanted == TRtValueType::rvInt || wanted == TRtValueType::rvDouble)) {
            const std::int32_t n = code.Int32At(code.Pc + 2);
            code.Pc += 6;
            return TNum::Int(n);
        }
    }
    if (code.Has(3) && code.Code[code.Pc + 1] == static_cast<std::uint8_t>(OperandKind::Byte) &&
        (wanted == TRtValueType::rvInt || wanted == TRtValueType::rvDouble)) {
        const std::uint8_t n = code.Code[code.Pc + 2];
        code.Pc += 3;
        return TNum::Int(n);
    }
    return ReadOtherNumber(code, lock, wanted);
}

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
    while (code.Left()) {
        const std::uint8_t b = code.Code[code.Pc];
        if (b == Byte(Token::ExprClose)) {
            code.Step();
            ok = true;
            break;
        }
        switch (b) {
        case Byte(Token::Operand):
            Store(l, ReadNumber(code, lock, wanted));
            continue;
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
                return TNum::Int(0);
            }
            outer[level++] = l;
            l.Reset();
            break;
        case Byte(Token::Close): {
            if (level == 0) {
                refused = true;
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
            if (code.Peek(1) == Byte(Token::Open))
                l.Function = b;
            break;
        }
        code.Step();
    }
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

} // namespace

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
        TRtValue v;
        switch (static_cast<OperandKind>(kind)) {
        case OperandKind::Byte:
        case OperandKind::Int:
            v = ReadConstantAt(code, kind, TRtValueType::rvText);
            break;
        case OperandKind::Variable: {
            code.Step();
            if (const TRtVariable* var = VariableAt(code.ReadInt32())) {
                lock.Take();
                v = GetVarValueAs(*var, TRtValueType::rvText);
            }
            break;
        }
        case OperandKind::Function:
        case OperandKind::ObjectFunction:
            v = CallBuiltinAt(code, lock, kind, TRtValueType::rvText, false);
            break;
        default:
            // Not an operand: the text ends here.
            return out;
        }
        const std::uint8_t next = code.Peek();
        if (next == Byte(Token::Add) || next == kEnd || next == Byte(Token::ExprClose) || out.empty()) {
            if (v.Type != TRtValueType::None && ConvertValue(TRtValueType::rvText, v, nullptr) && v.Text) {
                out += *v.Text;
                if (out.size() > kMaxTextExpression)
                    out.resize(kMaxTextExpression);
            }
        }
        if (next == Byte(Token::Add)) {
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
