// A reader's local view of a program's code, and a hold on ValueLock that
// lasts over several reads.
//
// The view takes the code's bytes and usable length once and keeps the
// program counter locally, so a reader checks the bounds once per item
// instead of once per byte. The readers that work on CurrentProgram
// (ByteCodeReader.h) see the counter only after Sync(); after they ran,
// Resync() takes the counter (and the code) back. Reads behave as those
// readers do: a byte at or past the end reads as 255, a 4-byte integer cut by
// the end reads as 0 and leaves the counter at the end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/Records.h"
#include "engine/core/Tables.h"
#include "engine/core/values/ValueSetter.h"

struct TCodeView {
    static constexpr std::uint8_t kEndByte = 255;

    TRtObject* Program = nullptr;
    const std::uint8_t* Code = nullptr;
    int Length = 0; // usable bytes (ProgramCodeLength)
    int Pc = 0;

    explicit TCodeView(TRtObject* program) { Load(program); }

    // Views the program's code from its program counter (nothing without a program).
    void Load(TRtObject* program) {
        Program = program;
        if (program) {
            Code = program->Code.data();
            const int held = static_cast<int>(program->Code.size());
            Length = program->CodeLength < held ? program->CodeLength : held; // as ProgramCodeLength
            Pc = program->ProgramCounter;
        } else {
            Code = nullptr;
            Length = 0;
            Pc = 0;
        }
    }
    // Hands the counter to the program, for the readers on CurrentProgram.
    void Sync() const {
        if (Program)
            Program->ProgramCounter = Pc;
    }
    // Takes the program's counter and code back after such a reader.
    void Resync() { Load(Program); }

    // True while the counter lies inside the code.
    bool Left() const { return Pc >= 0 && Pc < Length; }
    // True when n bytes from the counter lie inside the code.
    bool Has(int n) const { return Pc >= 0 && Length - Pc >= n; }
    std::uint8_t Peek() const { return Left() ? Code[Pc] : kEndByte; }
    std::uint8_t Peek(int offset) const {
        const long long at = static_cast<long long>(Pc) + offset;
        return at >= 0 && at < Length ? Code[at] : kEndByte;
    }
    void Step(int n = 1) {
        const long long to = static_cast<long long>(Pc) + n;
        Pc = to > Length ? Length : static_cast<int>(to);
    }
    // The 4-byte integer at a position the caller has checked.
    std::int32_t Int32At(int at) const {
        std::uint32_t u;
        std::memcpy(&u, Code + at, sizeof u);
        return static_cast<std::int32_t>(le32(u));
    }
    std::int32_t ReadInt32() {
        if (!Has(4)) {
            Pc = Length;
            return 0;
        }
        const std::int32_t v = Int32At(Pc);
        Pc += 4;
        return v;
    }

private:
    static std::uint32_t le32(std::uint32_t u) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return __builtin_bswap32(u);
#else
        return u;
#endif
    }
};

// VariableAt and the payload readers of TRtValue, inline for the hot paths.
inline TRtVariable* VarAt(int index) {
    return index >= 0 && index < static_cast<int>(VarTable.size()) ? VarTable[static_cast<std::size_t>(index)].get()
                                                                   : nullptr;
}
inline std::int32_t PayloadInt(const TRtValue& v) {
    std::int32_t n;
    std::memcpy(&n, v.Payload.data(), sizeof n);
    return n;
}
inline double PayloadDouble(const TRtValue& v) {
    double d;
    std::memcpy(&d, v.Payload.data(), sizeof d);
    return d;
}

// ValueLock, taken at the first read that needs it and kept until Release()
// or the end of the hold. Nothing that takes ValueLock itself or blocks may
// run while it is held: callers release it before such calls.
class TValueLockHold {
public:
    TValueLockHold() = default;
    ~TValueLockHold() { Release(); }
    TValueLockHold(const TValueLockHold&) = delete;
    TValueLockHold& operator=(const TValueLockHold&) = delete;

    void Take() {
        if (held_ == kFree)
            held_ = ValueLock.LockTellingBias() ? kBiased : kLocked;
    }
    void Release() {
        if (held_ != kFree) {
            if (held_ == kBiased) [[likely]]
                ValueLock.UnlockBiased();
            else
                ValueLock.unlock();
            held_ = kFree;
        }
    }

private:
    // kBiased: held by this thread under the lock's bias (common/BiasedMutex.h).
    static constexpr std::uint8_t kFree = 0;
    static constexpr std::uint8_t kLocked = 1;
    static constexpr std::uint8_t kBiased = 2;
    std::uint8_t held_ = kFree;
};

// The readers of ByteCodeReader.h on a view. Built-in function calls release
// the hold and run on CurrentProgram between Sync() and Resync().
TRtValue ReadConstantAt(TCodeView& code, std::uint8_t kind, TRtValueType wanted);
TRtValue ReadOperandAt(TCodeView& code, TValueLockHold& lock, TRtValueType wanted, bool& ok,
                       TRtVariable*& source);
TRtValue CallBuiltinAt(TCodeView& code, TValueLockHold& lock, std::uint8_t kind, TRtValueType wanted,
                       bool objectAsBool);
// A variable's value as its own type, as GetVarValueAs(var, None) gives it;
// the caller holds ValueLock.
TRtValue OwnValueLocked(const TRtVariable& var);

// The variable's value as text, as GetVarValueAs(var, rvText) gives it,
// added to out; the caller holds ValueLock.
void AppendVariableText(std::string& out, const TRtVariable& var);

// EvalExpression and EvalTextConcat (Expressions.h) on a view.
TRtValue EvalExpressionAt(TCodeView& code, TValueLockHold& lock, TRtValueType wanted, bool& ok);
std::string EvalTextConcatAt(TCodeView& code, TValueLockHold& lock, bool* closed);
// The numeric expression after its 1E, read as the wanted int or double
// type: the sum that EvalExpressionAt types. ok as there.
double EvalSumAt(TCodeView& code, TValueLockHold& lock, TRtValueType wanted, bool& ok);
