/*
 * Builds the byte form of operands, expressions, references, argument lists and conditions, the
 * counterpart of what the disassembler reads. Smaller pieces are encoded first and their finished
 * bytes copied into larger ones: operands go into expressions, and arguments into function calls
 * through appendArgs(). Expression checks the order of the calls as they come and refuses a
 * misplaced item at once, while bytes() checks that the whole is complete. Call depth travels
 * upwards with the pieces, so nesting is limited without decoding the bytes again.
 */
#include "common/ByteCodeValues.h"

#include <algorithm>
#include <string>

namespace bytecode {

namespace {

uint8_t b(Token t) {
    return uint8_t(t);
}

std::string argTypeName(Arg::Type t) {
    switch (t) {
    case Arg::Type::Value:
        return "a value";
    case Arg::Type::Ref:
        return "an object reference";
    case Arg::Type::ValueRef:
        return "a value reference";
    case Arg::Type::ResultVar:
        return "a result variable";
    }
    return "?";
}

std::string kindName(ArgKind k) {
    switch (k) {
    case ArgKind::Value:
        return "a value";
    case ArgKind::Ref:
        return "an object reference";
    case ArgKind::ValueRef:
        return "a value reference";
    case ArgKind::ResultVar:
        return "a result variable";
    case ArgKind::RandomTime:
        return "an expression or a value reference";
    default:
        return "?";
    }
}

// Checks the argument's type against the layout before its bytes are copied; a misfit throws and
// adds nothing to out. The index counts from 0, the message from 1.
void appendArg(std::vector<uint8_t>& out, ArgKind kind, const Arg& arg, std::string_view what, size_t index) {
    bool fits = false;
    switch (kind) {
    case ArgKind::Value:
        fits = arg.type() == Arg::Type::Value;
        break;
    case ArgKind::Ref:
        fits = arg.type() == Arg::Type::Ref;
        break;
    case ArgKind::ValueRef:
        fits = arg.type() == Arg::Type::ValueRef;
        break;
    case ArgKind::ResultVar:
        fits = arg.type() == Arg::Type::ResultVar;
        break;
    case ArgKind::RandomTime:
        // A plain operand is refused here, since this kind takes an expression or a value
        // reference. The reference gets an operand token in front, which Decoder::arg() expects.
        fits = (arg.type() == Arg::Type::Value && arg.isExpression()) || arg.type() == Arg::Type::ValueRef;
        if (fits && arg.type() == Arg::Type::ValueRef) out.push_back(b(Token::Operand));
        break;
    default:
        break;
    }
    if (!fits)
        throw ByteCodeError(std::string(what) + ": argument " + std::to_string(index + 1) + " must be " +
                            kindName(kind) + ", not " + argTypeName(arg.type()));
    out.insert(out.end(), arg.bytes().begin(), arg.bytes().end());
}

} // namespace

// Lowest byte first, as Decoder::int32() reads it: 300 becomes 2C 01 00 00.
void appendInt32(std::vector<uint8_t>& out, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(u >> (8 * i)));
}

void appendArgs(std::vector<uint8_t>& out, const ArgLayout& layout, std::span<const Arg> args,
                std::string_view what) {
    // Comma entries are bytes of the layout and not arguments, so they do not count.
    size_t textArgs = 0;
    for (ArgKind k : layout.args())
        if (k != ArgKind::Comma) ++textArgs;
    size_t required = layout.list ? layout.required : textArgs;
    // Checked before anything is written; the loops below rely on it when they index the layout's
    // kinds and args. If a later argument has the wrong type, out already holds the bytes before
    // it.
    if (args.size() < required || args.size() > textArgs)
        throw ByteCodeError(std::string(what) + " takes " +
                            (required == textArgs
                                 ? std::to_string(textArgs)
                                 : std::to_string(required) + " to " + std::to_string(textArgs)) +
                            " arguments, not " + std::to_string(args.size()));
    if (layout.list) {
        out.push_back(b(Token::Open));
        for (size_t i = 0; i < args.size(); ++i) {
            if (i > 0) out.push_back(b(Token::Comma));
            appendArg(out, layout.kinds[i], args[i], what, i);
        }
        out.push_back(b(Token::Close));
        return;
    }
    size_t next = 0;
    for (ArgKind k : layout.args()) {
        if (k == ArgKind::Comma) {
            out.push_back(b(Token::Comma));
            continue;
        }
        appendArg(out, k, args[next], what, next);
        ++next;
    }
}

// Picks the shortest form: 0 to 255 take one byte, other numbers four, so 255 is short while 256
// and -1 are long. Call int32() directly to store a small number in four bytes.
Operand Operand::number(int64_t n) {
    if (n >= 0 && n <= 255) return byte(uint8_t(n));
    if (n < INT32_MIN || n > INT32_MAX)
        throw ByteCodeError("constant " + std::to_string(n) + " does not fit into 32 bits");
    return int32(int32_t(n));
}

Operand Operand::byte(uint8_t n) {
    Operand o;
    o.bytes_ = {b(Token::Operand), uint8_t(OperandKind::Byte), n};
    return o;
}

Operand Operand::int32(int32_t n) {
    Operand o;
    o.bytes_ = {b(Token::Operand), uint8_t(OperandKind::Int)};
    appendInt32(o.bytes_, n);
    return o;
}

Operand Operand::variable(int32_t index) {
    Operand o;
    o.bytes_ = {b(Token::Operand), uint8_t(OperandKind::Variable)};
    appendInt32(o.bytes_, index);
    return o;
}

Operand Operand::call(Function f, std::span<const Arg> args) {
    const FunctionInfo* info = findFunction(f);
    if (!info) throw ByteCodeError("unknown function id " + std::to_string(uint32_t(f)));
    Operand o;
    // The depth of a call is one more than that of its deepest argument: with arguments of depth 0
    // and 2 it is 3. Arguments side by side do not add up, which matches the count in
    // Decoder::operand().
    for (const Arg& a : args)
        o.callDepth_ = std::max(o.callDepth_, a.callDepth());
    if (++o.callDepth_ > kMaxCallDepth)
        throw ByteCodeError(std::string(info->name) + ": function calls nested more than " +
                            std::to_string(kMaxCallDepth) + " deep");
    o.bytes_ = {b(Token::Operand), uint8_t(info->kind()), info->group(), info->code()};
    appendArgs(o.bytes_, info->layout, args, info->name);
    return o;
}

Operand Operand::call(Function f, std::initializer_list<Arg> args) {
    return call(f, std::span<const Arg>(args.begin(), args.size()));
}

// expectTerm_ says whether an operand or an operator must come next. An operand also ends the
// start of the sum, after which negate() is refused until the next "(".
Expression& Expression::operand(const Operand& o) {
    if (!expectTerm_) throw ByteCodeError("expression: operand where an operator belongs");
    items_.insert(items_.end(), o.bytes().begin(), o.bytes().end());
    callDepth_ = std::max(callDepth_, o.callDepth());
    expectTerm_ = false;
    sumStart_ = false;
    return *this;
}

Expression& Expression::op(Token t) {
    if (t != Token::Add && t != Token::Sub && t != Token::Mul && t != Token::Div && t != Token::Mod)
        throw ByteCodeError("expression: not an operator");
    if (expectTerm_) throw ByteCodeError("expression: operator where an operand belongs");
    items_.push_back(b(t));
    expectTerm_ = true;
    return *this;
}

// expectTerm_ stays true, so an operand must follow and "()" cannot be built. A new sum starts
// here, which allows negate() again.
Expression& Expression::open() {
    if (!expectTerm_) throw ByteCodeError("expression: '(' where an operator belongs");
    if (depth_ >= kMaxParenDepth)
        throw ByteCodeError("expression: more than " + std::to_string(kMaxParenDepth) +
                            " nested parentheses");
    items_.push_back(b(Token::Open));
    ++depth_;
    sumStart_ = true;
    return *this;
}

Expression& Expression::close() {
    if (expectTerm_ || depth_ == 0) throw ByteCodeError("expression: misplaced ')'");
    items_.push_back(b(Token::Close));
    --depth_;
    return *this;
}

// The letter is written without a parenthesis check of its own; open() adds the "(" that
// Decoder::factor() demands after it. The caller closes it with close().
Expression& Expression::math(Math m) {
    if (!expectTerm_) throw ByteCodeError("expression: function letter where an operator belongs");
    items_.push_back(uint8_t(m));
    return open();
}

// Written as 0 - x, since the byte code has no sign of its own here. After an operator this would
// change the result: 5 * -3 would become 5 * 0 - 3, which is -3 and not -15.
Expression& Expression::negate() {
    if (!expectTerm_ || !sumStart_)
        throw ByteCodeError("expression: unary minus only at the start of a sum (first item or after '(')");
    operand(Operand::byte(0));
    return sub();
}

std::vector<uint8_t> Expression::bytes() const {
    if (depth_ != 0) throw ByteCodeError("expression: unclosed '('");
    // An expression without items passes and gives just the start and end tokens, which the
    // disassembler prints as "[]".
    if (expectTerm_ && !items_.empty()) throw ByteCodeError("expression ends after an operator");
    std::vector<uint8_t> out;
    out.reserve(items_.size() + 2);
    out.push_back(b(Token::ExprOpen));
    out.insert(out.end(), items_.begin(), items_.end());
    out.push_back(b(Token::ExprClose));
    return out;
}

Ref Ref::object(int32_t index) {
    Ref r;
    r.bytes_ = {b(Token::Open), uint8_t(RefKind::Object), uint8_t(RefKind::Variable)};
    appendInt32(r.bytes_, index);
    r.bytes_.push_back(b(Token::Close));
    return r;
}

// There is no index field at all, so the closing parenthesis follows the kind directly.
Ref Ref::none() {
    Ref r;
    r.bytes_ = {b(Token::Open), uint8_t(RefKind::Object), uint8_t(RefKind::None), b(Token::Close)};
    return r;
}

// Unlike Ref::object(), no variable kind stands between the object kind and the index;
// Decoder::valueRef() reads the index right after the 04.
ValueRef ValueRef::objectValue(int32_t index) {
    ValueRef r;
    r.bytes_ = {b(Token::Open), uint8_t(RefKind::Object)};
    appendInt32(r.bytes_, index);
    r.bytes_.push_back(b(Token::Close));
    return r;
}

ValueRef ValueRef::variable(int32_t index) {
    ValueRef r;
    r.bytes_ = {b(Token::Open), kValueRefVariableLead, uint8_t(RefKind::Variable)};
    appendInt32(r.bytes_, index);
    r.bytes_.push_back(b(Token::Close));
    return r;
}

ValueRef ValueRef::none() {
    ValueRef r;
    r.bytes_ = {b(Token::Open), kValueRefVariableLead, uint8_t(RefKind::None), b(Token::Close)};
    return r;
}

// A result variable is written without parentheses, unlike a reference to a variable.
Arg::Arg(ResultVar r) : type_(Type::ResultVar) {
    bytes_ = {b(Token::Operand), uint8_t(RefKind::Variable)};
    appendInt32(bytes_, r.variable);
}

Condition& Condition::value(const Value& v) {
    tokens_.insert(tokens_.end(), v.bytes().begin(), v.bytes().end());
    return *this;
}

// Refuses the two tokens that need more than their own byte or a fixed place: bytes() adds the end
// token, and between() writes its token together with both values. The order of the remaining
// tokens is not checked.
Condition& Condition::op(Cond c) {
    if (c == Cond::End || c == Cond::Between)
        throw ByteCodeError(c == Cond::End ? "condition: the end token is written by the IF statement"
                                           : "condition: between takes two values, use between()");
    if (!findCond(uint8_t(c))) throw ByteCodeError("condition: unknown token " + std::to_string(int(c)));
    tokens_.push_back(uint8_t(c));
    return *this;
}

// The token comes first and the two values follow without a comma byte, the order in which
// Decoder::condition() reads them.
Condition& Condition::between(const Value& low, const Value& high) {
    tokens_.push_back(uint8_t(Cond::Between));
    value(low);
    return value(high);
}

std::vector<uint8_t> Condition::bytes() const {
    // The end token goes on a copy, so the condition can still be extended and bytes() called
    // again.
    std::vector<uint8_t> out = tokens_;
    out.push_back(uint8_t(Cond::End));
    return out;
}

} // namespace bytecode
