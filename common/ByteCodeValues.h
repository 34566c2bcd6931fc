#pragma once
// Building blocks of statements: operands, expressions, references, function calls and IF
// conditions. Each holds its encoded bytes and is checked when it is built, so a writer only
// ever emits well-formed pieces.

#include "common/ByteCode.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace bytecode {

class Arg;

// One operand: 01, kind, data.
class Operand {
public:
    // A 1-byte constant for 0..255, else a 4-byte one; throws outside the 32-bit range.
    static Operand number(int64_t n);
    static Operand byte(uint8_t n);
    static Operand int32(int32_t n);
    static Operand variable(int32_t index);
    // A built-in function with its arguments, checked against the function's layout.
    static Operand call(Function f, std::span<const Arg> args = {});
    static Operand call(Function f, std::initializer_list<Arg> args);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // Nesting of function calls inside this operand (0 for constants and variables).
    int callDepth() const { return callDepth_; }

private:
    std::vector<uint8_t> bytes_;
    int callDepth_ = 0;
};

// An expression: 1E, items, 1F. Items are checked as they come: an operand or '(' where a term
// starts, an operator or ')' after one; at most kMaxParenDepth open parentheses.
class Expression {
public:
    Expression& operand(const Operand& o);
    Expression& add() { return op(Token::Add); }
    Expression& sub() { return op(Token::Sub); }
    Expression& mul() { return op(Token::Mul); }
    Expression& div() { return op(Token::Div); }
    Expression& mod() { return op(Token::Mod); }
    Expression& op(Token t); // + - * / %
    Expression& open();
    Expression& close();
    // A function letter and its '('; close it with close().
    Expression& math(Math m);
    // Unary minus, written as 0 - term; only where a sum starts (first item or after '(').
    Expression& negate();

    // Throws when the expression ends inside parentheses or after an operator.
    std::vector<uint8_t> bytes() const;
    int callDepth() const { return callDepth_; }

private:
    std::vector<uint8_t> items_;
    int callDepth_ = 0;
    bool expectTerm_ = true;
    bool sumStart_ = true;
    int depth_ = 0;
};

// What an expression reader accepts: an operand or an expression.
class Value {
public:
    Value(const Operand& o) : bytes_(o.bytes()), callDepth_(o.callDepth()) {}
    Value(const Expression& e) : bytes_(e.bytes()), callDepth_(e.callDepth()), expression_(true) {}

    bool isExpression() const { return expression_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    int callDepth() const { return callDepth_; }

private:
    std::vector<uint8_t> bytes_;
    int callDepth_ = 0;
    bool expression_ = false;
};

// Object reference: 28 04 08 <obj> 29; none: 28 04 10 29.
class Ref {
public:
    static Ref object(int32_t index);
    static Ref none();
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Value reference: an object's value 28 04 <obj> 29, a variable 28 01 08 <var> 29, none 28 01 10 29.
class ValueRef {
public:
    static ValueRef objectValue(int32_t index);
    static ValueRef variable(int32_t index);
    static ValueRef none();
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Variable that receives a job's result: 01 08 <var>.
struct ResultVar {
    int32_t variable;
};

// One argument of a statement or function; the layout decides which kinds fit where.
class Arg {
public:
    enum class Type { Value, Ref, ValueRef, ResultVar };
    Arg(const Value& v)
        : type_(Type::Value), bytes_(v.bytes()), callDepth_(v.callDepth()), expression_(v.isExpression()) {}
    Arg(const Operand& o) : Arg(Value(o)) {}
    Arg(const Expression& e) : Arg(Value(e)) {}
    Arg(const Ref& r) : type_(Type::Ref), bytes_(r.bytes()) {}
    Arg(const ValueRef& r) : type_(Type::ValueRef), bytes_(r.bytes()) {}
    Arg(ResultVar r);

    Type type() const { return type_; }
    bool isExpression() const { return expression_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    int callDepth() const { return callDepth_; }

private:
    Type type_;
    std::vector<uint8_t> bytes_;
    int callDepth_ = 0;
    bool expression_ = false;
};

// Appends arguments by layout (never Target or Condition); throws on a missing, surplus or
// wrong-kind argument. `what` names the statement or function in the message.
void appendArgs(std::vector<uint8_t>& out, const ArgLayout& layout, std::span<const Arg> args,
                std::string_view what);

// IF condition tokens up to (not including) the closing E0. Tokens are taken as given: whether
// an operand is a complete test depends on its type at run time.
class Condition {
public:
    Condition& value(const Value& v);
    // Tokens without data: ( ) not and or, the comparisons, isfalse, istrue, islast.
    Condition& op(Cond c);
    Condition& between(const Value& low, const Value& high);

    // Tokens followed by E0.
    std::vector<uint8_t> bytes() const;

private:
    std::vector<uint8_t> tokens_;
};

// Short forms for building code by hand.
inline Operand num(int64_t n) {
    return Operand::number(n);
}
inline Operand var(int32_t index) {
    return Operand::variable(index);
}
inline Ref obj(int32_t index) {
    return Ref::object(index);
}

void appendInt32(std::vector<uint8_t>& out, int32_t v);

} // namespace bytecode
