/*
 * Walks a program's bytes once from front to back and builds its assembly text by recursive
 * descent. Decoder::run() splits the code into statements, and the statement methods go down
 * through arguments and values to expressions and references. They share one read position, pos_,
 * so the order of the calls is the byte order. Targets stay numbers until the last statement is
 * read, since only then is it known which offsets start a statement. indexFields() uses the same
 * walk to collect index positions and drops the text. A fault throws, so no partial text comes
 * back.
 */
#include "common/ByteCodeDisassembler.h"

#include <set>
#include <utility>
#include <vector>

namespace bytecode {

namespace {

// The braces build the string from two characters; 0x1E gives "1E".
std::string hexByte(uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[b >> 4], kDigits[b & 15]};
}

std::string indexText(char prefix, int32_t index) {
    return prefix + std::to_string(index);
}

struct DecodedStatement {
    size_t offset;
    std::string text;
    // Kept apart from the text because a target can lie further on; run() prints them as labels
    // once the statement offsets are known. The keyword is empty for plain jumps.
    std::vector<std::pair<std::string, int64_t>> targets; // keyword before the target, target
};

// One Decoder serves one run: pos_ moves forward from 0 and is not reset. It keeps a view of the
// code, so the bytes must outlive it.
class Decoder {
public:
    Decoder(std::span<const uint8_t> code, IfTargets ifTargets, std::vector<IndexField>* fields = nullptr)
        : code_(code), ifTargets_(ifTargets), fields_(fields) {}

    std::string run();

private:
    // Being noreturn, it can end a branch of a method that returns a value, as in the default case
    // of statement().
    [[noreturn]] void fail(size_t at, const std::string& message) {
        throw ByteCodeError::atOffset(at, message);
    }

    bool atEnd() const { return pos_ >= code_.size(); }

    uint8_t peek(const char* what) {
        if (atEnd()) fail(pos_, std::string("code ends where ") + what + " belongs");
        return code_[pos_];
    }

    uint8_t take(const char* what) {
        uint8_t b = peek(what);
        ++pos_;
        return b;
    }

    // The offset is saved before take() moves on, so the error names the wrong byte and not the
    // one after it.
    void expect(uint8_t want, const char* what) {
        size_t at = pos_;
        uint8_t got = take(what);
        if (got != want)
            fail(at, std::string("expected ") + what + " (" + hexByte(want) + "), found " + hexByte(got));
    }

    int32_t int32(const char* what) {
        // pos_ does not pass the end of the code, so this unsigned subtraction cannot wrap.
        if (code_.size() - pos_ < 4) fail(pos_, std::string("code ends inside the 4-byte ") + what);
        // The lowest byte comes first: 2C 01 00 00 is 300, and FF FF FF FF is -1 after the cast.
        // Building the number unsigned keeps the shift into the top bit well defined.
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= uint32_t(code_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return static_cast<int32_t>(u);
    }

    DecodedStatement statement();
    std::string valueStatement();
    DecodedStatement controlStatement(size_t start);
    std::string condition();
    std::string padRun();

    std::string args(const ArgLayout& layout, bool inParens);
    std::string arg(ArgKind kind);
    std::string value();
    std::string operand();
    std::string expression();
    std::string sum(int depth);
    std::string term(int depth);
    std::string factor(int depth);
    std::string ref();
    std::string valueRef();

    // Variable and object indices are read through here, so that indexFields() sees them; an index
    // read with int32() directly would be missing from its result. The position is taken before
    // the read because it must name the field's first byte.
    int32_t index(IndexField::Kind kind, const char* what) {
        size_t at = pos_;
        int32_t v = int32(what);
        if (fields_) fields_->push_back({at, kind, v});
        return v;
    }
    int32_t variableIndex() { return index(IndexField::Kind::Variable, "variable index"); }
    int32_t objectIndex() { return index(IndexField::Kind::Object, "object index"); }

    std::span<const uint8_t> code_;
    IfTargets ifTargets_;
    std::vector<IndexField>* fields_;
    size_t pos_ = 0;
    int callDepth_ = 0;
};

std::string Decoder::run() {
    if (code_.empty()) fail(0, "empty program: the end byte FF is missing");
    std::vector<DecodedStatement> statements;
    size_t endOffset = 0;
    for (;;) {
        if (atEnd()) fail(pos_, "the program does not end with FF");
        // An FF inside a statement has been consumed by statement(), so one met here stands where
        // a statement would start and must be the last byte.
        if (code_[pos_] == uint8_t(StatementByte::End)) {
            if (pos_ + 1 != code_.size()) fail(pos_, "end byte FF before the last byte");
            endOffset = pos_;
            break;
        }
        statements.push_back(statement());
    }

    // The end byte counts as a boundary too, so that a jump to the end of the program gets a label
    // after the last statement.
    std::set<int64_t> boundaries{int64_t(endOffset)};
    for (const DecodedStatement& s : statements)
        boundaries.insert(int64_t(s.offset));
    // Labels go just to offsets that are both a target and a boundary. A target inside a
    // statement, or outside the program, has no line to carry a label and is printed as a number:
    // with statements at 0 and 6, target 6 becomes L6 and target 3 becomes #3.
    std::set<int64_t> labelled;
    for (const DecodedStatement& s : statements)
        for (const auto& t : s.targets)
            if (boundaries.count(t.second)) labelled.insert(t.second);

    auto targetText = [&](int64_t t) {
        return labelled.count(t) ? "L" + std::to_string(t) : "#" + std::to_string(t);
    };
    std::string out;
    // The text must say that its IF targets are absolute, or assembling it again would encode them
    // as relative ones. The line has to stand before the first IF, so it goes first.
    if (ifTargets_ == IfTargets::Absolute) out += ".iftargets absolute\n";
    for (const DecodedStatement& s : statements) {
        if (labelled.count(int64_t(s.offset))) out += "L" + std::to_string(s.offset) + ":\n";
        out += "    " + s.text;
        for (const auto& [keyword, target] : s.targets) {
            if (!keyword.empty()) out += " " + keyword;
            out += " " + targetText(target);
        }
        out += "\n";
    }
    if (labelled.count(int64_t(endOffset))) out += "L" + std::to_string(endOffset) + ":\n";
    return out;
}

DecodedStatement Decoder::statement() {
    size_t start = pos_;
    uint8_t b = take("a statement");
    switch (StatementByte(b)) {
    case StatementByte::Value:
        return {start, valueStatement(), {}};
    case StatementByte::Control:
        return controlStatement(start);
    case StatementByte::Job: {
        size_t at = pos_;
        uint8_t kind = take("the job kind");
        const JobInfo* info = findJob(kind);
        if (!info) fail(at, "unknown job kind " + std::to_string(kind));
        return {start, std::string(info->name) + args(info->layout, false), {}};
    }
    case StatementByte::Nop:
        return {start, "nop", {}};
    case StatementByte::Pad:
        // Puts the first pad byte back, because padRun() counts the whole run itself.
        --pos_;
        return {start, padRun(), {}};
    default:
        fail(start, "unknown statement byte " + hexByte(b));
    }
}

// The variable comes before the operation byte. An operation with an empty name prints just its
// value, as in "set v1 = 5"; a named one prints the name and then the value if its table entry has
// one.
std::string Decoder::valueStatement() {
    expect(uint8_t(Token::Operand), "the operand token of the value statement");
    expect(uint8_t(RefKind::Variable), "the variable kind of the value statement");
    int32_t variable = variableIndex();
    size_t at = pos_;
    uint8_t op = take("the value operation");
    const ValueOpInfo* info = findValueOp(op);
    if (!info) fail(at, "unknown value operation " + hexByte(op));
    std::string text = "set " + indexText('v', variable) + " =";
    if (!info->name.empty()) text += " " + std::string(info->name);
    if (info->hasValue) text += " " + value();
    return text;
}

DecodedStatement Decoder::controlStatement(size_t start) {
    size_t at = pos_;
    uint8_t code = take("the control code");
    const ControlInfo* info = findControl(code);
    if (!info) fail(at, "unknown control code " + std::to_string(code));
    DecodedStatement s{start, std::string(info->name), {}};
    switch (info->code) {
    case Control::Jump:
        s.targets.push_back({"", int32("jump target")});
        break;
    case Control::JumpRelative: {
        // The offset counts from its own first byte, not from the end of the statement. With the
        // field at 2, an offset of 4 means position 6, right behind the field. 64-bit sums keep
        // extreme offsets from overflowing.
        int64_t base = int64_t(pos_);
        s.targets.push_back({"", base + int32("jump offset")});
        break;
    }
    case Control::If: {
        expect(0x00, "the byte after the IF code");
        // Both relative targets count from the first byte of the THEN field. With that field at 3,
        // a THEN of 20 is position 23 and an ELSE of 30 is position 33, although the ELSE field
        // itself starts at 7.
        int64_t base = ifTargets_ == IfTargets::Relative ? int64_t(pos_) : 0;
        int64_t thenTarget = base + int32("THEN target");
        int64_t elseTarget = base + int32("ELSE target");
        // In the bytes the condition follows the two targets, while in the text it stands before
        // them. It must therefore be read after both, and the targets are appended by run().
        std::string tokens = condition();
        if (!tokens.empty()) s.text += " " + tokens;
        s.targets = {{"then", thenTarget}, {"else", elseTarget}};
        break;
    }
    default:
        s.text += args(info->layout, false);
        break;
    }
    return s;
}

// Checks that the tokens are known and that values are complete, but not that they form a sensible
// condition; the tokens are printed in the order found. An IF whose first token is the end token
// gives an empty text.
std::string Decoder::condition() {
    std::string out;
    bool afterOpen = true;
    for (;;) {
        uint8_t b = peek("a condition token or the end E0");
        std::string item;
        if (b == uint8_t(Cond::End)) {
            ++pos_;
            return out;
        }
        if (b == uint8_t(Token::Operand) || b == uint8_t(Token::ExprOpen)) {
            item = value();
        } else if (b == uint8_t(Cond::Between)) {
            ++pos_;
            item = "between " + value();
            item += ", " + value();
        } else if (const CondInfo* info = findCond(b)) {
            ++pos_;
            item = info->name;
        } else {
            fail(pos_, "unknown condition token " + hexByte(b));
        }
        // No space follows "(" or precedes ")", so the tokens "not", "(", "v1", ")" become "not
        // (v1)".
        bool close = b == uint8_t(Cond::Close);
        if (!out.empty() && !afterOpen && !close) out += " ";
        out += item;
        afterOpen = b == uint8_t(Cond::Open);
    }
}

// Takes as many pad bytes as it can, up to five. Fewer than five are plain padding; five form a
// marker, and the next byte is its slot whatever its value, even another FE. Seven FE in a row
// thus read as "marker 254" and "pad 1".
std::string Decoder::padRun() {
    int run = 0;
    while (run < 5 && !atEnd() && code_[pos_] == uint8_t(StatementByte::Pad)) {
        ++pos_;
        ++run;
    }
    if (run < 5) return "pad " + std::to_string(run);
    return "marker " + std::to_string(take("the slot byte of an add-on marker"));
}

// Text of the arguments: " a, b" for statements, "(a, b)" for functions (empty when none).
std::string Decoder::args(const ArgLayout& layout, bool inParens) {
    std::vector<std::string> parts;
    // A list layout has its parentheses and commas in the bytes and may leave out trailing
    // arguments. inParens is independent of that and affects the text alone.
    if (layout.list) {
        expect(uint8_t(Token::Open), "'(' of the argument list");
        for (size_t i = 0; i < layout.count; ++i) {
            // Once the required arguments are read, a ")" ends the list early. With 1 required of
            // 3, the list may close after the first, second or third argument.
            if (i >= layout.required && peek("')' of the argument list") == uint8_t(Token::Close)) break;
            if (i > 0) expect(uint8_t(Token::Comma), "',' between arguments");
            parts.push_back(arg(layout.kinds[i]));
        }
        expect(uint8_t(Token::Close), "')' of the argument list");
    } else {
        // Without a list, the layout itself says where a comma byte stands. Such an entry is
        // checked but adds no argument to the text.
        for (ArgKind k : layout.args()) {
            if (k == ArgKind::Comma)
                expect(uint8_t(Token::Comma), "',' between arguments");
            else
                parts.push_back(arg(k));
        }
    }
    if (parts.empty()) return "";
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i)
        joined += (i ? ", " : "") + parts[i];
    return inParens ? "(" + joined + ")" : " " + joined;
}

std::string Decoder::arg(ArgKind kind) {
    switch (kind) {
    case ArgKind::Value:
        return value();
    case ArgKind::Ref:
        return ref();
    case ArgKind::ValueRef:
        return valueRef();
    case ArgKind::ResultVar:
        expect(uint8_t(Token::Operand), "the operand token of a result variable");
        expect(uint8_t(RefKind::Variable), "the variable kind of a result variable");
        return indexText('v', variableIndex());
    case ArgKind::RandomTime:
        // An expression brings its own start token. A value reference starts with "(", so here an
        // operand token precedes it and must be consumed first; appendArg() writes the same extra
        // byte.
        if (peek("an expression or a value reference") == uint8_t(Token::ExprOpen)) return expression();
        expect(uint8_t(Token::Operand), "an expression (1E) or the operand token");
        return valueRef();
    default:
        fail(pos_, "internal: unexpected argument kind");
    }
}

// Looks at the first byte without taking it, since expression() and operand() each check their own
// start token.
std::string Decoder::value() {
    uint8_t b = peek("a value");
    if (b == uint8_t(Token::ExprOpen)) return expression();
    if (b == uint8_t(Token::Operand)) return operand();
    fail(pos_, "expected an operand (01) or an expression (1E), found " + hexByte(b));
}

std::string Decoder::operand() {
    expect(uint8_t(Token::Operand), "the operand token");
    size_t at = pos_;
    uint8_t kind = take("the operand kind");
    switch (OperandKind(kind)) {
    case OperandKind::Byte:
        return std::to_string(take("a 1-byte constant"));
    case OperandKind::Int: {
        int32_t n = int32("constant");
        // A small number stored in four bytes needs the suffix, because a plain 5 assembles to the
        // 1-byte form and the bytes would change. 5 stored wide prints "5:i32", while 300 and -1
        // need no suffix.
        return n >= 0 && n <= 255 ? std::to_string(n) + ":i32" : std::to_string(n);
    }
    case OperandKind::Variable:
        return indexText('v', variableIndex());
    case OperandKind::Function:
    case OperandKind::ObjectFunction: {
        uint8_t group = take("the function group");
        size_t codeAt = pos_;
        uint8_t code = take("the function code");
        const FunctionInfo* info = findFunction(kind, group, code);
        if (!info)
            fail(codeAt, "unknown function: kind " + std::to_string(kind) + ", group " +
                             std::to_string(group) + ", code " + std::to_string(code));
        // Counted before the arguments are read, so that calls inside them see the higher depth,
        // and taken back afterwards, so that calls side by side do not add up. This bounds the
        // recursion through arguments, where expression() starts its parenthesis depth at 0 again.
        if (++callDepth_ > kMaxCallDepth)
            fail(at, "function calls nested more than " + std::to_string(kMaxCallDepth) + " deep");
        std::string text = std::string(info->name) + args(info->layout, true);
        --callDepth_;
        return text;
    }
    }
    fail(at, "unknown operand kind " + std::to_string(kind));
}

std::string Decoder::expression() {
    expect(uint8_t(Token::ExprOpen), "the expression start");
    // An expression without items is accepted and prints as "[]", matching an Expression to which
    // nothing was added.
    if (peek("an expression item") == uint8_t(Token::ExprClose)) {
        ++pos_;
        return "[]";
    }
    std::string text = sum(0);
    expect(uint8_t(Token::ExprClose), "an operator or the expression end");
    return "[" + text + "]";
}

// Handles + and -, leaving * / % to term(), so the calls follow operator precedence: for 1 + 2 *
// 3, term() returns "1" and then "2 * 3". Any other byte ends the sum and is left for the caller,
// which insists on its own closing token.
std::string Decoder::sum(int depth) {
    std::string text = term(depth);
    for (;;) {
        uint8_t b = peek("an operator or the expression end");
        if (b != uint8_t(Token::Add) && b != uint8_t(Token::Sub)) return text;
        ++pos_;
        // The token byte itself is printed as the operator character.
        text += std::string(" ") + char(b) + " " + term(depth);
    }
}

std::string Decoder::term(int depth) {
    std::string text = factor(depth);
    for (;;) {
        uint8_t b = peek("an operator or the expression end");
        if (b != uint8_t(Token::Mul) && b != uint8_t(Token::Div) && b != uint8_t(Token::Mod)) return text;
        ++pos_;
        text += std::string(" ") + char(b) + " " + factor(depth);
    }
}

// Reads an operand or a parenthesized sum, the latter with or without a function letter before it.
// Both forms share the depth check and the closing below, so a function call counts as one level
// of parentheses.
std::string Decoder::factor(int depth) {
    size_t at = pos_;
    uint8_t b = peek("an operand, '(' or a function letter");
    if (b == uint8_t(Token::Operand)) return operand();
    std::string prefix;
    if (const MathInfo* m = findMath(b)) {
        prefix = m->name;
        ++pos_;
        if (peek("'(' after a function letter") != uint8_t(Token::Open))
            fail(pos_, "function letter without '('");
    } else if (b != uint8_t(Token::Open)) {
        fail(at, "expected an operand, '(' or a function letter in the expression, found " + hexByte(b));
    }
    // depth is the number of parentheses already open, so exactly kMaxParenDepth levels pass.
    // Expression::open() applies the same limit.
    if (depth >= kMaxParenDepth)
        fail(pos_, "parentheses nested more than " + std::to_string(kMaxParenDepth) + " deep");
    ++pos_;
    std::string inner = sum(depth + 1);
    expect(uint8_t(Token::Close), "')' or an operator");
    return prefix + "(" + inner + ")";
}

// The object kind is followed by 08 and a 4-byte index, or by 10 for "none" without an index.
std::string Decoder::ref() {
    expect(uint8_t(Token::Open), "'(' of an object reference");
    expect(uint8_t(RefKind::Object), "the object kind of a reference");
    size_t at = pos_;
    uint8_t kind = take("the reference kind");
    std::string text;
    if (kind == uint8_t(RefKind::Variable))
        text = indexText('o', objectIndex());
    else if (kind == uint8_t(RefKind::None))
        text = "none";
    else
        fail(at, "expected 08 or 10 in an object reference, found " + hexByte(kind));
    expect(uint8_t(Token::Close), "')' of an object reference");
    return text;
}

// Differs from ref() in that an object's index follows the 04 directly. The 08 or 10 that tells an
// index from "none" comes after the lead byte 01.
std::string Decoder::valueRef() {
    expect(uint8_t(Token::Open), "'(' of a value reference");
    size_t at = pos_;
    uint8_t lead = take("the kind of a value reference");
    std::string text;
    if (lead == uint8_t(RefKind::Object)) {
        text = indexText('o', objectIndex());
    } else if (lead == kValueRefVariableLead) {
        at = pos_;
        uint8_t kind = take("the variable kind of a value reference");
        if (kind == uint8_t(RefKind::Variable))
            text = indexText('v', variableIndex());
        else if (kind == uint8_t(RefKind::None))
            text = "none";
        else
            fail(at, "expected 08 or 10 in a value reference, found " + hexByte(kind));
    } else {
        fail(at, "expected 04 or 01 in a value reference, found " + hexByte(lead));
    }
    expect(uint8_t(Token::Close), "')' of a value reference");
    return text;
}

} // namespace

std::string disassemble(std::span<const uint8_t> code, IfTargets ifTargets) {
    return Decoder(code, ifTargets).run();
}

std::vector<IndexField> indexFields(std::span<const uint8_t> code, IfTargets ifTargets) {
    std::vector<IndexField> fields;
    // The full run is needed although its text is dropped: finding the indices means decoding the
    // statements around them.
    Decoder(code, ifTargets, &fields).run();
    return fields;
}

} // namespace bytecode
