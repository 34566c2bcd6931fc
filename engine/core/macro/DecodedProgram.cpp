/*
 * Turns assignments, jumps and IFs of a program's byte code into records, one statement at a time.
 * FindDecodedForm returns the program's form, or builds an empty one when the code or the variable
 * table no longer matches; DecodeStatementAt then fills the slot of one code position. It picks a
 * decoder by the statement's first byte, and the decoder reads through TStatementBytes and appends
 * to lists that the form's records share. Records refer to their entries by index, so a failed
 * decode has to cut those lists back.
 */
#include "engine/core/macro/DecodedProgram.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/ByteCode.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/macro/CodeView.h"
#include "engine/core/macro/Orderings.h"
#include "engine/core/Records.h"

using bytecode::Cond;
using bytecode::Control;
using bytecode::OperandKind;
using bytecode::StatementByte;
using bytecode::Token;
using T = TRtValueType;

void TDecodedProgramFree::operator()(TDecodedProgram* form) const { delete form; }

namespace {

constexpr std::uint8_t Byte(Token t) { return static_cast<std::uint8_t>(t); }
constexpr std::uint8_t Byte(OperandKind k) { return static_cast<std::uint8_t>(k); }

// Items of one decoded expression, parts of one text expression and tokens
// of one condition at most; longer ones run from the byte code.
constexpr int kMaxItems = 64;

// Reads the code of one statement for decoding: every read checks the
// bounds, and a read past the end marks the statement as not decodable.
class TStatementBytes {
public:
    TStatementBytes(const TCodeView& code, int at) : code_(code), at_(at) {}

    int At() const { return at_; }
    bool Ok() const { return ok_; }
    // Returns 0 at the end of the code and clears ok_, which stays false until Seek. Decoders can
    // therefore read several fields in a row and check Ok() once, before they rely on the values.
    std::uint8_t Byte() {
        if (at_ >= code_.Length) {
            ok_ = false;
            return 0;
        }
        return code_.Code[at_++];
    }
    std::int32_t Int32() {
        if (code_.Length - at_ < 4) {
            ok_ = false;
            return 0;
        }
        const std::int32_t v = code_.Int32At(at_);
        at_ += 4;
        return v;
    }
    std::uint8_t PeekByte() const { return at_ < code_.Length ? code_.Code[at_] : 0; }
    // Reads on from at, as far as nothing was read past the end.
    void Seek(int at) {
        at_ = at;
        ok_ = true;
    }
    int Length() const { return code_.Length; }

private:
    // Only a reference, so the view has to outlive the reader.
    const TCodeView& code_;
    int at_;
    bool ok_ = true;
};

// A constant or an existing variable after the operand token.
bool DecodeOperand(TDecodedProgram& form, TStatementBytes& bytes, bool& isVariable, std::int32_t& value,
                   TRtVariable*& var, const TRtValue*& src) {
    // For a constant, value is the number itself; for a variable it is the index given to VarAt,
    // and var is set as well.
    const std::uint8_t kind = bytes.Byte();
    if (kind == Byte(OperandKind::Byte)) {
        isVariable = false;
        value = bytes.Byte();
    } else if (kind == Byte(OperandKind::Int)) {
        isVariable = false;
        value = bytes.Int32();
    } else if (kind == Byte(OperandKind::Variable)) {
        isVariable = true;
        value = bytes.Int32();
        // The index is looked up only when all four of its bytes were there. An index without a
        // variable makes the statement not decodable.
        var = bytes.Ok() ? VarAt(value) : nullptr;
        if (!var)
            return false;
    } else {
        return false;
    }
    if (!bytes.Ok())
        return false;
    if (isVariable) {
        // The address of the variable's value, not a copy, so the record sees later assignments.
        src = &var->Value;
    } else {
        form.Constants.push_back(TRtValue::MakeInt(value));
        // Items and operands keep this address, so Constants must leave its elements in place
        // while it grows.
        src = &form.Constants.back();
    }
    return true;
}

// A jump target as TDecodedNext::At: itself inside the code, else -1.
std::int32_t InsideCode(std::int64_t target, int length) {
    // The target comes in 64 bits so that a position plus a 32-bit distance can't overflow before
    // this test. With a length of 100, 99 stays 99 and 100 becomes -1.
    return target >= 0 && target < length ? static_cast<std::int32_t>(target) : -1;
}

bool IsSumOperator(std::uint8_t b) {
    return b == Byte(Token::Add) || b == Byte(Token::Sub) || b == Byte(Token::Mul) || b == Byte(Token::Div) ||
           b == Byte(Token::Mod);
}

// Whether every step of a plain sum on int operands stays within +-2^53
// whatever the variables hold, from bounds of the magnitudes: a variable's
// int is below 2^31, a product's bound is the bounds' product, a quotient's
// the dividend's, a remainder's the smaller of both.
bool IntStepsBounded(const TDecodedItem* items, int count) {
    // The items must alternate between operand and operator and start with an operand. For a
    // variable times 2097152 the bound is 2^31 * 2^21 = 2^52, which still passes; a variable times
    // a variable gives 2^62 and fails.
    constexpr double kLimit = 4503599627370496.0; // 2^52, a margin below 2^53
    const auto bound = [](const TDecodedItem& item) {
        // The constant becomes a double before fabs, since the magnitude of -2147483648 doesn't
        // fit an int32.
        return item.Op == TDecodedItem::Constant ? std::fabs(static_cast<double>(item.Value)) : 2147483648.0;
    };
    double total = 0.0;
    double term = bound(items[0]);
    for (int i = 1; i + 1 < count; i += 2) {
        const std::uint8_t op = items[i].Op;
        const double n = bound(items[i + 1]);
        if (op == Byte(Token::Mul))
            term *= n;
        else if (op == Byte(Token::Mod))
            term = std::min(term, n);
        else if (op != Byte(Token::Div)) {
            // Plus and minus end the current term. Its bound is added in both cases, because the
            // signs of the values are unknown.
            total += term;
            term = n;
        }
        if (!(term <= kLimit) || !(total <= kLimit))
            return false;
    }
    total += term;
    return total <= kLimit;
}

// The decimal text of a text expression's constant, as EvalTextConcat writes it.
std::string ConstantText(std::int32_t n) {
    // The longest int32 text, -2147483648, has 11 characters, so to_chars always finds room.
    char digits[16];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// 1E 01 <operand> { 2B 01 <operand> } 1F after the target of a value
// statement, each operand a constant or an existing variable: every operand
// is followed by '+' or 1F, so each one joins the text.
bool DecodeText(TDecodedProgram& form, TStatementBytes& bytes, TDecodedRecord& r) {
    if (bytes.Byte() != Byte(Token::ExprOpen))
        return false;
    r.Kind = TDecodedRecord::TKind::Text;
    r.First = static_cast<int>(form.TextParts.size());
    for (;;) {
        // The limit is tested before a part is added: 64 parts pass, a 65th operand makes the
        // statement not decodable.
        if (bytes.Byte() != Byte(Token::Operand) ||
            static_cast<int>(form.TextParts.size()) - r.First >= kMaxItems)
            return false;
        TDecodedTextPart part;
        const std::uint8_t kind = bytes.Byte();
        if (kind == Byte(OperandKind::Byte))
            part.Text = ConstantText(bytes.Byte());
        else if (kind == Byte(OperandKind::Int))
            part.Text = ConstantText(bytes.Int32());
        else if (kind == Byte(OperandKind::Variable))
            part.Var = VarAt(bytes.Int32());
        // An unknown operand kind fills neither Var nor Text and is turned away here by the empty
        // text; a constant has at least one digit.
        if (!bytes.Ok() || (kind == Byte(OperandKind::Variable) && !part.Var) ||
            (kind != Byte(OperandKind::Variable) && part.Text.empty()))
            return false;
        form.TextParts.push_back(std::move(part));
        const std::uint8_t next = bytes.Byte();
        if (next == Byte(Token::ExprClose))
            break;
        if (next != Byte(Token::Add))
            return false;
    }
    r.Count = static_cast<int>(form.TextParts.size()) - r.First;
    return bytes.Ok();
}

// B0 01 08 <variable> A9, then 1E items 1F or one constant operand.
bool DecodeValue(TDecodedProgram& form, TStatementBytes& bytes, TDecodedRecord& r) {
    bytes.Byte(); // B0
    if (bytes.Byte() != Byte(Token::Operand) || bytes.Byte() != Byte(OperandKind::Variable))
        return false;
    r.Var = VarAt(bytes.Int32());
    // One check covers all the reads so far: a target cut off by the end of the code fails Ok(),
    // whatever VarAt returned for the 0 read in its place.
    if (bytes.Byte() != static_cast<std::uint8_t>(bytecode::ValueOp::Set) || !bytes.Ok() || !r.Var)
        return false;
    // The type the target has at decoding picks the record's kind: text gives Text, int and double
    // give Sum, and other types are not decoded.
    if (r.Var->Value.Type == T::rvText)
        return DecodeText(form, bytes, r);
    if (r.Var->Value.Type != T::rvInt && r.Var->Value.Type != T::rvDouble)
        return false;
    r.Kind = TDecodedRecord::TKind::Sum;
    r.First = static_cast<int>(form.Items.size());
    const std::uint8_t lead = bytes.Byte();
    if (lead == Byte(Token::Operand)) {
        bool isVariable = false;
        std::int32_t value = 0;
        TRtVariable* var = nullptr;
        const TRtValue* src = nullptr;
        // Without the enclosing 1E and 1F only a constant is accepted; a lone variable leaves the
        // statement undecoded.
        if (!DecodeOperand(form, bytes, isVariable, value, var, src) || isVariable)
            return false;
        form.Items.push_back({TDecodedItem::Constant, value, nullptr, src});
    } else if (lead == Byte(Token::ExprOpen)) {
        for (;;) {
            const std::uint8_t b = bytes.Byte();
            if (!bytes.Ok())
                return false;
            if (b == Byte(Token::ExprClose))
                break;
            if (static_cast<int>(form.Items.size()) - r.First >= kMaxItems)
                return false;
            if (IsSumOperator(b)) {
                // Op holds either the operator's token or one of the markers Constant and
                // Variable, so the markers must differ from the operator bytes.
                form.Items.push_back({b, 0, nullptr});
                continue;
            }
            bool isVariable = false;
            std::int32_t value = 0;
            TRtVariable* var = nullptr;
            const TRtValue* src = nullptr;
            if (b != Byte(Token::Operand) || !DecodeOperand(form, bytes, isVariable, value, var, src))
                return false;
            form.Items.push_back({isVariable ? std::uint8_t{TDecodedItem::Variable} : std::uint8_t{TDecodedItem::Constant},
                                  value, var, src});
        }
    } else {
        return false;
    }
    r.Count = static_cast<int>(form.Items.size()) - r.First;
    // Plain means operands at the even places and operators at the odd ones: a + 2 * b has five
    // items and is plain, - a has two and is not. An expression that is not plain, even an empty
    // one, still becomes a record, but without steps.
    r.Plain = r.Count % 2 == 1;
    for (int i = 0; i < r.Count && r.Plain; ++i) {
        const std::uint8_t op = form.Items[static_cast<std::size_t>(r.First + i)].Op;
        r.Plain = (i % 2 == 0) == (op == TDecodedItem::Constant || op == TDecodedItem::Variable);
    }
    // Plain comes first because IntStepsBounded reads items[0], and a plain sum has at least one
    // item.
    r.Bounded = r.Plain && IntStepsBounded(form.Items.data() + r.First, r.Count);
    if (r.Bounded) {
        r.FirstStep = static_cast<int>(form.Steps.size());
        using TOp = TIntStep::TOp;
        const auto step = [&](std::uint8_t op, const TDecodedItem& operand) {
            const bool constant = operand.Op == TDecodedItem::Constant;
            // Widened to 64 bits so that the negation below also works for -2147483648.
            const std::int64_t value = operand.Value;
            switch (op) {
            case Byte(Token::Sub):
                // Subtracting a constant becomes adding its negative, x - 5 as AddConst -5, so the
                // increment test below covers both directions.
                if (constant)
                    form.Steps.push_back({TOp::AddConst, -value, nullptr});
                else
                    form.Steps.push_back({TOp::Sub, 0, operand.Src});
                break;
            case Byte(Token::Mul):
                form.Steps.push_back({constant ? TOp::MulConst : TOp::Mul, value, operand.Src});
                break;
            case Byte(Token::Div):
                // A constant divisor of 0 is settled here, so DivConst never carries 0.
                if (constant && value == 0)
                    form.Steps.push_back({TOp::Zero, 0, nullptr});
                else
                    form.Steps.push_back({constant ? TOp::DivConst : TOp::Div, value, operand.Src});
                break;
            case Byte(Token::Mod):
                // A remainder by -1 is 0 for every int, yet computing it for the smallest int
                // overflows in C++. ModConst therefore never carries 0 or -1.
                if (constant && (value == 0 || value == -1))
                    form.Steps.push_back({TOp::Zero, 0, nullptr});
                else
                    form.Steps.push_back({constant ? TOp::ModConst : TOp::Mod, value, operand.Src});
                break;
            default: // +
                form.Steps.push_back({constant ? TOp::AddConst : TOp::Add, value, operand.Src});
                break;
            }
        };
        const TDecodedItem* items = form.Items.data() + r.First;
        // The first operand has no operator before it and enters as an addition.
        step(Byte(Token::Add), items[0]);
        for (int i = 1; i + 1 < r.Count; i += 2)
            step(items[i].Op, items[i + 1]);
        const std::size_t count = form.Steps.size() - static_cast<std::size_t>(r.FirstStep);
        form.Steps.push_back({TOp::End, 0, nullptr});
        // Taken only after the last push_back, which may move the steps to new memory.
        const TIntStep* steps = form.Steps.data() + r.FirstStep;
        // Recognises a variable plus or minus a constant: x + 1 gives IncrementBy 1, x - 1 gives
        // -1, while 1 + x is not matched. IncrementOf may belong to another variable than the
        // target. The test has to run before the steps are merged and uses the count without End.
        if (count == 2 && steps[0].Op == TOp::Add && steps[1].Op == TOp::AddConst) {
            r.IncrementOf = steps[0].Src;
            r.IncrementBy = steps[1].Value;
        }
        // A variable's multiple is one step.
        auto out = form.Steps.begin() + r.FirstStep;
        // Moves the steps together in place: Add x, MulConst 3, Add y, End becomes AddMulConst x
        // 3, Add y, End. Reading in[1] stays inside the list, because End comes last and is itself
        // no Add.
        for (auto in = out; in != form.Steps.end(); ++in, ++out) {
            *out = *in;
            if (in->Op == TOp::Add && in[1].Op == TOp::MulConst) {
                *out = {TOp::AddMulConst, in[1].Value, in->Src};
                ++in;
            }
        }
        // Cuts off what the merging left over. These steps are the last in the list, so no other
        // record's indexes shift.
        form.Steps.erase(out, form.Steps.end());
    }
    return true;
}

bool DecodeTestOperand(TDecodedProgram& form, TStatementBytes& bytes, TDecodedOperand& operand) {
    TRtVariable* var = nullptr;
    return bytes.Byte() == Byte(Token::Operand) &&
           DecodeOperand(form, bytes, operand.IsVariable, operand.Value, var, operand.Src);
}

bool IsCondToken(std::uint8_t b) {
    // The range test relies on the comparisons having consecutive values from Equal to
    // GreaterEqual.
    return (b >= static_cast<std::uint8_t>(Cond::Equal) && b <= static_cast<std::uint8_t>(Cond::GreaterEqual)) ||
           b == static_cast<std::uint8_t>(Cond::Not) || b == static_cast<std::uint8_t>(Cond::And) ||
           b == static_cast<std::uint8_t>(Cond::Or) || b == static_cast<std::uint8_t>(Cond::Open) ||
           b == static_cast<std::uint8_t>(Cond::Close);
}

// The tokens of a compound condition up to E0: operands (constants and
// existing variables), the comparisons = <> < <= > >=, NOT, AND, OR and
// parentheses.
bool DecodeCompound(TDecodedProgram& form, TStatementBytes& bytes, TDecodedRecord& r) {
    // Checks only which tokens occur, not their order; ConditionHolds takes them as they come. E0
    // ends the list and is not stored, so a condition may have no items.
    r.Kind = TDecodedRecord::TKind::Condition;
    r.First = static_cast<int>(form.CondItems.size());
    for (;;) {
        const std::uint8_t b = bytes.Byte();
        if (!bytes.Ok())
            return false;
        if (b == static_cast<std::uint8_t>(Cond::End))
            break;
        if (static_cast<int>(form.CondItems.size()) - r.First >= kMaxItems)
            return false;
        TDecodedCondItem item{b};
        if (b == Byte(Token::Operand)) {
            TRtVariable* var = nullptr;
            if (!DecodeOperand(form, bytes, item.Operand.IsVariable, item.Operand.Value, var, item.Operand.Src))
                return false;
        } else if (!IsCondToken(b)) {
            return false;
        }
        form.CondItems.push_back(item);
    }
    r.Count = static_cast<int>(form.CondItems.size()) - r.First;
    return true;
}

// B1 01/06 <target>, or B1 05 <any byte> <then> <else> <operand> <comparison> <operand> E0,
// or B1 05 <any byte> <then> <else> <compound condition> E0.
bool DecodeControl(TDecodedProgram& form, TStatementBytes& bytes, TDecodedRecord& r) {
    bytes.Byte(); // B1
    const std::uint8_t code = bytes.Byte();
    if (code == static_cast<std::uint8_t>(Control::Jump) || code == static_cast<std::uint8_t>(Control::JumpRelative)) {
        // A relative jump counts from its own target field, not from the statement: with B1 at 10
        // the field is at 12, and a distance of 20 leads to 32.
        const std::int64_t field = bytes.At();
        const std::int32_t raw = bytes.Int32();
        r.Kind = TDecodedRecord::TKind::Jump;
        r.Target = code == static_cast<std::uint8_t>(Control::JumpRelative) ? field + raw : raw;
        // A target outside the code does not stop the decoding; the record keeps Target and gets
        // -1 here.
        r.Next.At = InsideCode(r.Target, bytes.Length());
        return bytes.Ok();
    }
    if (code != static_cast<std::uint8_t>(Control::If))
        return false;
    bytes.Byte();
    r.Kind = TDecodedRecord::TKind::Compare;
    r.ThenRaw = bytes.Int32();
    r.ElseRaw = bytes.Int32();
    // The setting is kept in the record, because the two positions computed from it hold only for
    // that setting.
    r.TargetsAbsolute = AbsoluteJumpTargets.load(std::memory_order_relaxed);
    // Both distances count from the then field, three bytes after B1. With the statement at 10, a
    // then of 8 leads to 21 and an else of 40 to 53, although the else field itself is at 17.
    const std::int64_t field = r.Start + 3;
    r.Next.At = InsideCode(r.TargetsAbsolute ? r.ThenRaw : field + r.ThenRaw, bytes.Length());
    r.ElseNext.At = InsideCode(r.TargetsAbsolute ? r.ElseRaw : field + r.ElseRaw, bytes.Length());
    if (!bytes.Ok())
        return false;
    const int tokens = bytes.At();
    // The single comparison is tried first. For a = 1 AND b = 2 it fails where AND stands in place
    // of E0, and the tokens are read again as a compound condition.
    if (DecodeTestOperand(form, bytes, r.Left)) {
        r.Cmp = bytes.Byte();
        if (r.Cmp >= static_cast<std::uint8_t>(Cond::Equal) && r.Cmp <= static_cast<std::uint8_t>(Cond::GreaterEqual) &&
            DecodeTestOperand(form, bytes, r.Right) && bytes.Byte() == static_cast<std::uint8_t>(Cond::End) &&
            bytes.Ok()) {
            // Works out the comparison for each order in advance: bit order + 1 tells whether it
            // holds. One that holds for -1 and 0 alone gets 1 + 2 = 3.
            for (int order = -1; order <= 2; ++order)
                if (orderings::Holds(order, r.Cmp))
                    r.HoldsFor = static_cast<std::uint8_t>(r.HoldsFor | (1U << (order + 1)));
            return true;
        }
    }
    // Goes back to the first token, which also clears a failed read, and empties the fields of the
    // half-read comparison so that none of it stays in the compound record.
    bytes.Seek(tokens);
    r.Cmp = 0;
    r.Left = {};
    r.Right = {};
    return DecodeCompound(form, bytes, r);
}

} // namespace

TDecodedProgram* FindDecodedForm(TRtObject& program, int length, bool fromStart) {
    if (length <= 0)
        return nullptr;
    const std::uint8_t* code = program.Code.data();
    const std::size_t size = static_cast<std::size_t>(length);
    TDecodedProgram* form = program.Decoded.Form.get();
    // The form holds addresses of variables, so it is reused only while the variable table has the
    // same start and end, and the code the same address and length. Code rewritten in place shows
    // up only in the comparison of the bytes, which is made when fromStart is set.
    if (form && form->Data == code && form->Length == length && form->VarData == VarTable.data() &&
        form->VarEnd == std::to_address(VarTable.end()) && (!fromStart || std::memcmp(form->Bytes.data(), code, size) == 0))
        return form;
    form = new TDecodedProgram;
    // Deletes the previous form, so pointers to it or to its records end here.
    program.Decoded.Form.reset(form);
    form->Data = code;
    form->Length = length;
    form->CodeBlock = program.Code.block();
    form->CodeLength = program.CodeLength;
    form->Bytes.assign(code, code + size);
    form->VarData = VarTable.data();
    form->VarEnd = std::to_address(VarTable.end());
    // One slot for each byte of the code, since a statement may start at any position.
    // DecodeStatementAt fills them one by one.
    form->RecordAt.assign(size, TDecodedProgram::kUntried);
    return form;
}

// The form must have been made for this code, and Pc must lie inside it, because Pc indexes both
// the code and RecordAt.
std::int32_t DecodeStatementAt(TDecodedProgram& form, const TCodeView& code) {
    TStatementBytes bytes(code, code.Pc);
    TDecodedRecord r{};
    r.Start = code.Pc;
    // The sizes before decoding, to which a failed attempt cuts the lists back.
    const std::size_t firstItem = form.Items.size();
    const std::size_t firstPart = form.TextParts.size();
    const std::size_t firstCondItem = form.CondItems.size();
    bool decoded = false;
    switch (code.Code[code.Pc]) {
    case static_cast<std::uint8_t>(StatementByte::Value):
        decoded = DecodeValue(form, bytes, r);
        break;
    case static_cast<std::uint8_t>(StatementByte::Control):
        decoded = DecodeControl(form, bytes, r);
        break;
    default:
        break;
    }
    std::int32_t& slot = form.RecordAt[static_cast<std::size_t>(code.Pc)];
    if (!decoded) {
        form.Items.resize(firstItem);
        form.TextParts.resize(firstPart);
        form.CondItems.resize(firstCondItem);
        // Differs from kUntried, so a statement that was tried in vain can be told from one not
        // yet reached.
        slot = TDecodedProgram::kNone;
        return slot;
    }
    r.End = bytes.At();
    // Jumps and conditions have set their own targets. The others go on behind the statement, and
    // for the last one that position equals the length of the code.
    if (r.Kind == TDecodedRecord::TKind::Sum || r.Kind == TDecodedRecord::TKind::Text)
        r.Next.At = r.End;
    // An index rather than a pointer, so it stays right when Records grows.
    slot = static_cast<std::int32_t>(form.Records.size());
    form.Records.push_back(r);
    return slot;
}
