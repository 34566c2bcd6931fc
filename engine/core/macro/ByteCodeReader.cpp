/*
 * Decodes operands, references and constants from the running program's byte code and moves its
 * counter past what was read. The small readers work directly on the program's counter, while
 * constants and operands are read through a TCodeView, whose local counter must be synced back
 * before anything else reads the program. ReadOperandEx sets up that view and a ValueLock hold,
 * ReadOperandAt picks the source by the kind byte, and function operands go through CallBuiltinAt
 * to the dispatchers. An operand that yields no value comes back as a result without a type, from
 * which ok is derived.
 */
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/CodeView.h"

#include <mutex>

#include "engine/core/values/ValueSetter.h"

#include "common/ByteCode.h"
#include "engine/core/macro/BuiltinFunctions.h"
#include "common/NumberText.h"
#include "engine/core/convert/StoreConversion.h"
#include "engine/core/Tables.h"
#include "engine/core/convert/ValueConvert.h"

using bytecode::OperandKind;
using bytecode::RefKind;
using bytecode::Token;

namespace {

constexpr std::uint8_t kEndByte = 255;

// Function calls nest through their arguments; deeper nesting gives no value
// instead of exhausting the stack.
constexpr int kMaxCallNesting = 32;
thread_local int CallNesting = 0;

TRtObject* Program() { return CurrentProgram.load(std::memory_order_relaxed); }

bool At(std::uint8_t byte) { return PeekCode() == byte; }

std::uint8_t Byte(Token t) { return static_cast<std::uint8_t>(t); }

} // namespace

int ProgramCodeLength(const TRtObject& program) {
    const int held = static_cast<int>(program.Code.size());
    return program.CodeLength < held ? program.CodeLength : held;
}

std::uint8_t PeekCode(int offset) {
    const TRtObject* p = Program();
    if (!p)
        return kEndByte;
    // Widened first, so a counter near the int limit plus the offset cannot overflow before the
    // range check.
    const long long at = static_cast<long long>(p->ProgramCounter) + offset;
    if (at < 0 || at >= ProgramCodeLength(*p))
        return kEndByte;
    return p->Code[static_cast<std::size_t>(at)];
}

void StepCode(int n) {
    TRtObject* p = Program();
    if (!p)
        return;
    const int len = ProgramCodeLength(*p);
    const long long to = static_cast<long long>(p->ProgramCounter) + n;
    p->ProgramCounter = to > len ? len : static_cast<int>(to);
}

bool CodeLeft() {
    const TRtObject* p = Program();
    return p && p->ProgramCounter >= 0 && p->ProgramCounter < ProgramCodeLength(*p);
}

void SkipParen() {
    if (At(Byte(Token::Open)) || At(Byte(Token::Close)))
        StepCode();
}

void SkipToCloseParen() {
    while (CodeLeft() && !At(Byte(Token::Close)))
        StepCode();
    // Steps past the ')'; when the loop ran to the end of the code, StepCode keeps the counter
    // there.
    StepCode();
}

std::int32_t ReadCodeInt32() {
    TRtObject* p = Program();
    if (!p)
        return 0;
    const int len = ProgramCodeLength(*p);
    const int pc = p->ProgramCounter;
    // With 10 code bytes, counter 6 is the last that holds a whole integer; at 7 the counter jumps
    // to 10 and the result is 0.
    if (pc < 0 || pc > len - 4) {
        p->ProgramCounter = len;
        return 0;
    }
    std::uint32_t u = 0;
    // Lowest byte first whatever the host's byte order: 2C 01 00 00 gives 0x2C + 0x01 * 256 = 300.
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(p->Code[static_cast<std::size_t>(pc + i)]) << (8 * i);
    p->ProgramCounter = pc + 4;
    return static_cast<std::int32_t>(u);
}

int ReadVarRef() {
    StepCode();
    if (!At(static_cast<std::uint8_t>(RefKind::Variable)))
        return -1;
    StepCode();
    return ReadCodeInt32();
}

int ReadVarIndexRef() {
    StepCode();
    if (At(Byte(Token::Open)))
        StepCode();
    StepCode();
    int index = -1;
    // A byte that is neither 8 nor 16 is not stepped over here and index stays -1; only a ')' in
    // its place is still consumed below.
    if (At(static_cast<std::uint8_t>(RefKind::Variable))) {
        StepCode();
        index = ReadCodeInt32();
    } else if (At(static_cast<std::uint8_t>(RefKind::None))) {
        StepCode();
    }
    if (At(Byte(Token::Close)))
        StepCode();
    return index;
}

// Starts on the reference itself, unlike ReadVarRef and ReadVarIndexRef, which first step over the
// current byte.
TRtVariable* ReadValueRef() {
    if (At(Byte(Token::Open)))
        StepCode();
    TRtVariable* var = nullptr;
    if (At(static_cast<std::uint8_t>(RefKind::Object))) {
        StepCode();
        const TRtObject* object = ObjectAt(ReadCodeInt32());
        var = object ? object->ValueVar : nullptr;
    } else {
        StepCode();
        if (At(static_cast<std::uint8_t>(RefKind::Variable))) {
            StepCode();
            var = VariableAt(ReadCodeInt32());
        } else if (At(static_cast<std::uint8_t>(RefKind::None))) {
            StepCode();
        }
    }
    if (At(Byte(Token::Close)))
        StepCode();
    return var;
}

TRtValue ReadConstantAt(TCodeView& code, std::uint8_t kind, TRtValueType wanted) {
    code.Step();
    std::int32_t n;
    if (kind == static_cast<std::uint8_t>(OperandKind::Byte)) {
        // Unsigned, so a 1-byte constant covers 0 to 255: byte 200 is 200, not -56.
        n = code.Peek();
        code.Step();
    } else {
        n = code.ReadInt32();
    }
    switch (wanted) {
    case TRtValueType::None:
        return TRtValue::MakeInt(n);
    case TRtValueType::rvDouble:
        return TRtValue::MakeDouble(n);
    case TRtValueType::rvText:
        return TRtValue::MakeText(IntToCStr(n));
    case TRtValueType::rvDate:
        // Days to seconds, so 2 gives 172800. The product is formed in double because from 24856
        // days on it exceeds an int32.
        return TRtValue::MakeInt(TruncToInt32(static_cast<double>(n) * 86400.0), wanted);
    default:
        return TRtValue::MakeInt(n, wanted);
    }
}

TRtValue ReadConstant(std::uint8_t kind, TRtValueType wanted) {
    TCodeView code(Program());
    TRtValue v = ReadConstantAt(code, kind, wanted);
    code.Sync();
    return v;
}

TRtValue CallBuiltinFunction(std::uint8_t kind, TRtValueType wanted, bool objectAsBool) {
    StepCode(); // kind
    const std::uint8_t group = PeekCode();
    StepCode();
    // Checked after kind and group are stepped over, so a refused call leaves the counter on the
    // function's code byte with its arguments unread.
    if (CallNesting >= kMaxCallNesting)
        return {};
    ++CallNesting;
    TRtValue result;
    if (kind == static_cast<std::uint8_t>(OperandKind::Function)) {
        if (group == 1)
            result = EvalTimeFunction(wanted);
        else if (group == 6)
            result = EvalStringFunction(wanted);
    } else {
        if (group == 1)
            result = EvalObjectFunction(objectAsBool ? TRtValueType::rvBool : wanted);
        else if (group == 9)
            result = EvalObjectStateFunction(wanted);
    }
    --CallNesting;
    return result;
}

TRtValue CallBuiltinAt(TCodeView& code, TValueLockHold& lock, std::uint8_t kind, TRtValueType wanted,
                       bool objectAsBool) {
    // The function may take ValueLock itself, so the hold must go first. It also reads through
    // CurrentProgram, so it needs the synced counter, and Resync then picks up where it stopped.
    lock.Release();
    code.Sync();
    TRtValue v = CallBuiltinFunction(kind, wanted, objectAsBool);
    code.Resync();
    return v;
}

TRtValue OwnValueLocked(const TRtVariable& var) {
    const TRtValue& value = var.Value;
    TRtValue out;
    out.Type = value.Type;
    switch (value.Type) {
    case TRtValueType::rvBool:
        out.SetBool(value.Bool());
        return out;
    case TRtValueType::rvDouble:
        out.SetDouble(value.Double());
        return out;
    case TRtValueType::rvListItem:
    case TRtValueType::rvInt:
    case TRtValueType::rvTime:
    case TRtValueType::rvDate:
    case TRtValueType::rvDateTime:
        out.SetInt(value.Int());
        return out;
    default:
        return GetVarValueAs(var, TRtValueType::None);
    }
}

TRtValue ReadOperandAt(TCodeView& code, TValueLockHold& lock, TRtValueType wanted, bool& ok,
                       TRtVariable*& source) {
    source = nullptr;
    code.Step(); // operand token
    const std::uint8_t kind = code.Peek();
    TRtValue result;
    switch (static_cast<OperandKind>(kind)) {
    case OperandKind::Byte:
    case OperandKind::Int:
        result = ReadConstantAt(code, kind, wanted);
        break;
    case OperandKind::Variable: {
        code.Step();
        TRtVariable* var = VariableAt(code.ReadInt32());
        if (var) {
            // Server and job threads set values under ValueLock too.
            lock.Take();
            // The hold stays taken on return, so further operands read with it need no second
            // lock.
            result = wanted == TRtValueType::None ? OwnValueLocked(*var) : GetVarValueAs(*var, wanted);
            source = var;
        }
        break;
    }
    case OperandKind::Function:
    case OperandKind::ObjectFunction:
        // Passing true makes an object function of group 1 be asked for rvBool even when wanted is
        // another type.
        result = CallBuiltinAt(code, lock, kind, wanted, true);
        break;
    default:
        break;
    }
    ok = result.Type != TRtValueType::None;
    return result;
}

TRtValue ReadOperandEx(TRtValueType wanted, bool& ok, TRtVariable*& source) {
    TCodeView code(Program());
    // Lasts for this one operand: the value is returned on its own, but reading through source
    // later needs the lock anew.
    TValueLockHold lock;
    TRtValue v = ReadOperandAt(code, lock, wanted, ok, source);
    code.Sync();
    return v;
}

TRtValue ReadOperand(TRtValueType wanted, bool& ok) {
    TRtVariable* source = nullptr;
    return ReadOperandEx(wanted, ok, source);
}
