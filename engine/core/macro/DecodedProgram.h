// A program's decoded form: the statements the runner meets, translated once
// into records it runs without reading their bytes again.
//
// The form is built statement by statement as the runner reaches them: the
// first time the runner stands on an offset, the statement there is decoded
// when it is one of
//   - a value statement setting an int or double variable to a numeric
//     expression of constants, variables and + - * / % (no parentheses, no
//     functions), or to one constant;
//   - an IF whose condition is one comparison (= <> < <= > >=) of two
//     constants or variables;
//   - a value statement setting a text variable to a text expression of
//     constants and variables (1E 01 K { 2B 01 K } 1F);
//   - an IF whose condition is one comparison (= <> < <= > >=) of two
//     constants or variables, or a compound condition of such comparisons
//     and of operands, with AND, OR, NOT and parentheses;
//   - an absolute or relative jump;
// every other offset is marked as not decoded and runs from the byte code.
// A record keeps the byte offsets of its statement, so the program counter,
// the yield at a backward jump and every fault stay those of the byte code.
//
// A record runs only where it gives exactly what the byte code gives: where a
// variable's type differs from the one the fast form needs (an int sum
// reading a double, a comparison of mixed or non-numeric types, a compound
// condition reading a variable that holds no int, double or bool, a text
// target that holds no text) it falls back,
// before changing anything, and the statement runs from the byte code. A sum
// into an int variable runs in integers for as long as every step stays
// exact, else with the byte-code evaluator's own steps (SumSteps.h); a sum
// that cannot leave the exact range whatever its variables hold also has its
// operators and operands as steps (TIntStep), and a variable plus a constant
// is one step.
//
// Each record keeps where it goes on (the statement after a sum, a jump's
// target, an IF's two targets) and, once looked up, the record there, so the
// runner goes from record to record without the offset table. A sum whose
// way on leads to an IF of one comparison runs that comparison straight
// after it (an increment and its loop test), and a resumed run finds the
// record where the previous run of records began without the table.
//
// The form lives in the object record (DecodedSlot.h). It is checked against
// the code at every run: the code's buffer and usable length on a resumed
// run, the bytes themselves on a run from the start; and against the variable
// table its records point into (its first and past-the-last entries;
// variables are only ever appended). Any difference builds it anew. Code is replaced, never
// rewritten, while its program runs.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/macro/CodeView.h"

// One step of a decoded numeric expression.
struct TDecodedItem {
    enum : std::uint8_t { Constant = 0, Variable = 1 }; // or the operator byte + - * / %
    std::uint8_t Op;
    std::int32_t Value;            // the constant
    TRtVariable* Var = nullptr;    // the variable
    const TRtValue* Src = nullptr; // operand: the variable's value, or the constant as an int value
};

// One operand of a decoded comparison.
struct TDecodedOperand {
    bool IsVariable;
    std::int32_t Value;            // the constant
    const TRtValue* Src = nullptr; // as in TDecodedItem
};

// One step of a bounded int sum (TDecodedRecord::Bounded): the operator
// applied with a variable's value or a constant as its operand; the first
// step is an Add, AddConst or AddMulConst onto 0, and an End step follows the
// last. A subtracted constant is an AddConst of its negation; a division by
// the constant 0 and a remainder by 0 or -1 are Zero.
struct TIntStep {
    enum class TOp : std::uint8_t {
        Add,
        Sub,
        Mul,
        Div,
        Mod,
        AddConst,
        MulConst,
        DivConst,
        ModConst,
        AddMulConst, // an Add and the MulConst after it as one step
        Zero,
        End
    };
    TOp Op;
    std::int64_t Value = 0;        // the constant
    const TRtValue* Src = nullptr; // the variable's value
};

// One operand of a decoded text expression: a variable's value as text, or
// a constant's decimal text. A double variable's text is kept with the value
// it was made from, and made again only when the value, the variable's
// decimals or the decimal separator differ.
struct TDecodedTextPart {
    const TRtVariable* Var = nullptr;
    std::string Text; // the constant's, or the double's last text
    bool Cached = false;
    std::uint64_t Bits = 0; // the double the text was made from
    std::uint8_t Decimals = 0;
    bool Point = false;
};

// One token of a decoded compound condition: an operand (a constant or a
// variable) or the token byte of a comparison, NOT, AND, OR or a parenthesis.
struct TDecodedCondItem {
    std::uint8_t Token; // Operand for an operand
    TDecodedOperand Operand{};
};

// Where a record goes on to: the offset inside the code (-1 for a place
// outside it) and, once looked up, the record there (TDecodedProgram::kUntried
// before, kNone for none).
struct TDecodedNext {
    std::int32_t At = -1;
    std::int32_t Record = -1;
};

// 128 bytes; the fields the runner's loop reads first.
struct alignas(64) TDecodedRecord {
    enum class TKind : std::uint8_t { Sum, Compare, Jump, Text, Condition };
    TKind Kind;
    bool Bounded = false;         // Sum: plain, and no int step can leave +-2^53
    std::uint8_t HoldsFor = 0;    // Compare: bit order+1 set where the comparison holds for that order
    std::uint8_t Cmp = 0;         // Compare: the comparison token
    bool TargetsAbsolute = false; // Compare, Condition: the jump-target mode Next and ElseNext were worked out for
    bool CompareNext = false;     // Sum: Next.Record is a Compare record, run with the sum where it can
    int Start = 0;                // offset of the statement byte
    int End = 0;                  // offset after the statement
    // Sum, Text: End; Jump: the target; Compare, Condition: the THEN target (ElseNext the ELSE target).
    TDecodedNext Next;
    TDecodedNext ElseNext;
    TRtVariable* Var = nullptr; // Sum, Text: the variable set
    // Sum: a bounded variable plus a constant (Var = IncrementOf + IncrementBy).
    const TRtValue* IncrementOf = nullptr;
    std::int64_t IncrementBy = 0;
    int FirstStep = 0;          // Sum, bounded: its steps in TDecodedProgram::Steps, up to an End step
    TDecodedOperand Left{};     // Compare
    TDecodedOperand Right{};
    std::int32_t ThenRaw = 0;   // Compare, Condition: the targets as written
    std::int32_t ElseRaw = 0;
    std::int64_t Target = 0;    // Jump: the target, also outside the code
    // Sum: its items in TDecodedProgram::Items; Text: its parts in TextParts;
    // Condition: its tokens in CondItems.
    int First = 0;
    int Count = 0;
    bool Plain = false;         // Sum: operands and operators alternate, operands first and last
};
static_assert(sizeof(TDecodedRecord) == 128);

struct TDecodedProgram {
    static constexpr std::int32_t kUntried = -1;
    static constexpr std::int32_t kNone = -2;

    // The code the form was decoded from, and the variable table its
    // records point into.
    const std::uint8_t* Data = nullptr;
    int Length = 0;
    const void* CodeBlock = nullptr; // the code's allocation and its CodeLength field
    int CodeLength = 0;
    std::vector<std::uint8_t> Bytes;
    const void* VarData = nullptr; // the table's first and past-the-last entries
    const void* VarEnd = nullptr;

    // Per code offset: the record there, kNone, or kUntried.
    std::vector<std::int32_t> RecordAt;
    // The offset where the last run of records began and its record: a loop
    // that yields at its backward jump resumes there every time, and finds
    // its record without the offset table.
    int EntryAt = -1;
    std::int32_t EntryRecord = kNone;
    std::vector<TDecodedRecord> Records;
    std::vector<TDecodedItem> Items;
    std::vector<TIntStep> Steps;
    std::vector<TDecodedTextPart> TextParts;
    std::vector<TDecodedCondItem> CondItems;
    // The constant operands as int values (a deque keeps them in place).
    std::deque<TRtValue> Constants;
    // The text a text record builds, kept for its buffer.
    std::string Text;
};

// RunDecodedStatements' answer when the statement at the counter must run from
// the byte code.
inline constexpr int kRunFromByteCode = -2147483647 - 1;

// The form of the program's code for a run, built or rebuilt as needed;
// length is the code's usable length (ProgramCodeLength), and fromStart also
// compares the code's bytes. Null without code.
TDecodedProgram* FindDecodedForm(TRtObject& program, int length, bool fromStart);
// The check by the code's address and length (without comparing its bytes)
// holds because code is never replaced in place: a merged add-on gives the
// object a freshly allocated code block, and the old block stays allocated
// (in the tables' arena) until the tables are freed, so new code never comes
// to lie at the address of a form's old code while that form lives
// (DecodedRunsTest's merged add-on case).
inline TDecodedProgram* DecodedFormFor(TRtObject& program, int length, bool fromStart) {
    TDecodedProgram* form = fromStart ? nullptr : program.Decoded.Form.get();
    if (form && form->Data == program.Code.data() && form->Length == length && form->VarData == VarTable.data() &&
        form->VarEnd == std::to_address(VarTable.end()))
        return form;
    return FindDecodedForm(program, length, fromStart);
}

// The record index of the statement at the view's counter (inside the code),
// decoding it on the first visit; negative where it runs from the byte code.
std::int32_t DecodeStatementAt(TDecodedProgram& form, const TCodeView& code);
inline std::int32_t DecodedRecordAt(TDecodedProgram& form, const TCodeView& code) {
    const std::int32_t r = form.RecordAt[static_cast<std::size_t>(code.Pc)];
    return r == TDecodedProgram::kUntried ? DecodeStatementAt(form, code) : r;
}

// RunDecodedStatements (DecodedRun.h) runs the records.
