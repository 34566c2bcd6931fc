#include "engine/core/macro/Expressions.h"

#include <cmath>
#include <cstdint>

#include "common/ByteCode.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/file/StoreConversion.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"
#include "engine/core/values/ValueConvert.h"

using bytecode::Math;
using bytecode::OperandKind;
using bytecode::Token;

namespace {

constexpr std::uint8_t Byte(Token t) { return static_cast<std::uint8_t>(t); }

constexpr int kLevels = 16;

// One level of the evaluation stack: sum +/- term, term */% operand, and the
// function letter to apply when the level's inner parenthesis closes.
struct TLevel {
    std::uint8_t Add = '+';
    std::uint8_t Mul = ' ';
    std::uint8_t Function = 0;
    double Sum = 0.0;
    double Term = 0.0;
    double Operand = 0.0;
};

double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// An operand as a double: int and double as they are, every other type its
// payload as an unsigned 32-bit number.
double OperandDouble(const TRtValue& v) {
    if (v.Type == TRtValueType::rvInt)
        return v.Int();
    if (v.Type == TRtValueType::rvDouble)
        return v.Double();
    return static_cast<std::uint32_t>(v.Int());
}

// Integer modulo of the truncated values; 0 where the division would trap.
double Modulo(double a, double b) {
    constexpr double kLimit = 9.2e18;
    if (!(std::fabs(a) < kLimit) || !(std::fabs(b) < kLimit))
        return 0.0;
    const auto x = static_cast<std::int64_t>(a);
    const auto y = static_cast<std::int64_t>(b);
    if (y == 0 || y == -1)
        return 0.0;
    return static_cast<double>(x % y);
}

void ApplyMul(TLevel& l) {
    switch (l.Mul) {
    case '*':
        l.Term = Finite(l.Term * l.Operand);
        break;
    case '/':
        l.Term = l.Operand == 0.0 ? 0.0 : Finite(l.Term / l.Operand);
        break;
    case '%':
        l.Term = Modulo(l.Term, l.Operand);
        break;
    default:
        break;
    }
    l.Mul = ' ';
}

void ApplyAdd(TLevel& l) {
    l.Sum = l.Add == '-' ? l.Sum - l.Term : l.Sum + l.Term;
    l.Term = 0.0;
}

void Store(TLevel& l, double v) {
    if (l.Mul == ' ')
        l.Term = v;
    else
        l.Operand = v;
}

double ApplyFunction(std::uint8_t letter, double x) {
    switch (static_cast<Math>(letter)) {
    case Math::Sin:
        return Finite(std::sin(x));
    case Math::ASin:
        return Finite(std::asin(x));
    case Math::Cos:
        return Finite(std::cos(x));
    case Math::ACos:
        return Finite(std::acos(x));
    case Math::Tan:
        return Finite(std::tan(x));
    case Math::ATan:
        return Finite(std::atan(x));
    case Math::Sqrt:
        return Finite(std::sqrt(x));
    case Math::Ln:
        return Finite(std::log(x));
    case Math::Exp:
        return Finite(std::exp(x));
    case Math::Log:
        return Finite(std::log10(x));
    case Math::Abs:
        return std::fabs(x);
    case Math::Zero:
        return 0.0;
    default:
        return x;
    }
}

TRtValue Typed(double sum, TRtValueType wanted) {
    if (wanted == TRtValueType::rvDouble)
        return TRtValue::MakeDouble(sum);
    return TRtValue::MakeInt(TruncToInt32(sum), wanted);
}

// The numeric loop from the program counter up to 1F or the end of the code.
TRtValue EvalNumeric(TRtValueType wanted, int level, bool& ok) {
    TLevel levels[kLevels];
    ok = false;
    while (CodeLeft()) {
        const std::uint8_t b = PeekCode();
        if (b == Byte(Token::ExprClose)) {
            StepCode();
            ok = true;
            break;
        }
        TLevel& l = levels[level];
        switch (b) {
        case Byte(Token::Operand): {
            bool read = false;
            const TRtValue v = ReadOperand(wanted, read);
            if (wanted == TRtValueType::None)
                wanted = v.Type;
            Store(l, OperandDouble(v));
            continue;
        }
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
            if (level + 1 >= kLevels)
                return {};
            levels[++level] = TLevel{};
            break;
        case Byte(Token::Close): {
            if (level == 0)
                return {};
            ApplyMul(l);
            ApplyAdd(l);
            const double inner = l.Sum;
            l = TLevel{};
            TLevel& outer = levels[--level];
            Store(outer, ApplyFunction(outer.Function, inner));
            outer.Function = 0;
            break;
        }
        default:
            if (PeekCode(1) == Byte(Token::Open))
                l.Function = b;
            break;
        }
        StepCode();
    }
    TLevel& last = levels[level];
    ApplyMul(last);
    ApplyAdd(last);
    return Typed(last.Sum, wanted);
}

TRtValue EvalWhole(TRtValueType wanted, int level, bool& ok) {
    if (wanted == TRtValueType::rvText) {
        bool closed = false;
        std::string text = EvalTextConcat(&closed);
        ok = closed;
        return TRtValue::MakeText(std::move(text));
    }
    return EvalNumeric(wanted, level, ok);
}

bool IsFunctionLetter(std::uint8_t b) { return b >= 'B' && b <= 'O'; }

} // namespace

TRtValue EvalExpression(TRtValueType wanted, bool& ok) {
    ok = false;
    const std::uint8_t b = PeekCode();
    if (b == Byte(Token::ExprOpen)) {
        StepCode();
        return EvalWhole(wanted, 1, ok);
    }
    if (IsFunctionLetter(b)) {
        StepCode();
        if (PeekCode() != Byte(Token::Open))
            return {};
        return EvalWhole(wanted, 0, ok);
    }
    if (b == Byte(Token::Operand))
        return ReadOperand(wanted, ok);
    return {};
}

std::string EvalTextConcat(bool* closed) {
    constexpr std::uint8_t kEnd = 255;
    constexpr std::uint8_t kLastTextByte = 159;
    if (closed)
        *closed = false;
    StepCode();
    std::string out;
    while (CodeLeft()) {
        const std::uint8_t kind = PeekCode();
        if (kind == Byte(Token::ExprClose)) {
            StepCode();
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
            v = ReadConstant(kind, TRtValueType::rvText);
            break;
        case OperandKind::Variable: {
            StepCode();
            if (const TRtVariable* var = VariableAt(ReadCodeInt32()))
                v = GetVarValueAs(*var, TRtValueType::rvText);
            break;
        }
        case OperandKind::Function:
        case OperandKind::ObjectFunction:
            v = CallBuiltinFunction(kind, TRtValueType::rvText, false);
            break;
        default:
            // Not an operand: the text ends here.
            return out;
        }
        const std::uint8_t next = PeekCode();
        if (next == Byte(Token::Add) || next == kEnd || next == Byte(Token::ExprClose) || out.empty()) {
            if (v.Type != TRtValueType::None && ConvertValue(TRtValueType::rvText, v, nullptr) && v.Text) {
                out += *v.Text;
                if (out.size() > kMaxTextExpression)
                    out.resize(kMaxTextExpression);
            }
        }
        if (next == Byte(Token::Add)) {
            StepCode(); // '+'
            StepCode(); // operand token of the next operand
        }
    }
    return out;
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
