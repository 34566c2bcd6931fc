#pragma once
// Compiles the tokens of one statement line: expressions, conditions and statements, emitted
// through ByteCodeWriter. Errors are thrown as MacroError; warnings go to the diagnostics.

#include "common/ByteCodeWriter.h"
#include "compiler/Lexer.h"
#include "compiler/Listing.h"
#include "compiler/MacroError.h"
#include "compiler/Symbols.h"
#include "compiler/Words.h"

#include <optional>
#include <string>
#include <vector>

namespace compiler {

struct LineContext {
    SymbolTable& symbols;
    const ObjectSymbol& self;
    std::vector<Diagnostic>& diagnostics;
    int row = 0;
    std::string text;
};

// One operand of an expression before its encoding, which may depend on the other side.
struct Leaf {
    enum class Kind { Int, Decimal, Text, Seconds, Bool, Var, Call, Word };
    Kind kind = Kind::Int;
    int64_t number = 0; // Int, Seconds, Bool
    std::string text;   // Decimal (canonical), Text, Word (as written)
    const VariableSymbol* var = nullptr;
    const ObjectSymbol* object = nullptr; // Var: the object whose value it is
    std::optional<bytecode::Operand> call;
    std::optional<ValueType> type; // Var, Call
};

struct ExprItem {
    enum class Kind { Leaf, Op, Open, Close, Math, Negate };
    Kind kind = Kind::Leaf;
    Leaf leaf;
    bytecode::Token op{};
    bytecode::Math math{};
};

struct Expr {
    std::vector<ExprItem> items;
    size_t begin = 0; // token range
    size_t end = 0;

    const Leaf* single() const { return items.size() == 1 ? &items[0].leaf : nullptr; }
    // The type of the first operand with a known type (variables, functions); none for literals.
    std::optional<ValueType> type() const;
};

class LineCompiler {
public:
    LineCompiler(LineContext& context, std::vector<Token> tokens);

    // "wenn" condition "dann": the condition; noDann is the code for a missing "dann".
    bytecode::Condition ifCondition(int noDann);
    // Any other statement.
    void statement(bytecode::ByteCodeWriter& w);

private:
    // Tokens.
    const Token& peek(size_t ahead = 0) const;
    const Token& next();
    bool atEnd() const { return peek().kind == Token::Kind::End; }
    void expectSymbol(const char* s, int code);
    void expectEnd();
    std::string restFrom(size_t token) const;
    std::string textOf(size_t begin, size_t end) const;
    [[noreturn]] void fail(int code, std::string exp) const;
    [[noreturn]] void failAt(int code, size_t token) const;
    void warn(int code);

    // Expressions.
    Expr expression();
    void sum(Expr& e, int depth);
    void term(Expr& e, int depth);
    void factor(Expr& e, int depth);
    Leaf leaf();
    Leaf nameLeaf();
    Leaf varLeaf(const VariableSymbol* v, const ObjectSymbol* owner);
    Leaf callLeaf(const FunctionWord& f);
    bytecode::Value encode(const Expr& e, std::optional<ValueType> ctx,
                           const std::vector<std::string>* states, bool forceExpression = false);
    bytecode::Operand encodeLeaf(const Leaf& l, std::optional<ValueType> ctx,
                                 const std::vector<std::string>* states);
    bytecode::Value textValue(); // an argument in text context
    bytecode::Value duration();

    // Names.
    const ObjectSymbol& objectName(); // a name that must be an object
    struct Target {
        const VariableSymbol* var = nullptr;
        const ObjectSymbol* object = nullptr; // set when var is the object's value
        const ObjectSymbol* owner = nullptr;
        size_t begin = 0; // first token
    };
    Target target();
    std::vector<bytecode::Arg> arguments(const bytecode::ArgLayout& layout, std::string_view prefix,
                                         std::string_view defaultArg, std::string_view what);
    bytecode::Arg argument(bytecode::ArgKind kind);

    // Conditions.
    void condition(bytecode::Condition& c, int depth);
    void test(bytecode::Condition& c, int depth);
    bool groupAhead() const;
    void stateTest(bytecode::Condition& c, const Expr& a, const Token& word);

    // Statements.
    void action(bytecode::ByteCodeWriter& w, const Target& t);
    void mail(bytecode::ByteCodeWriter& w);
    void tableStatement(bytecode::ByteCodeWriter& w, const StatementWord& word);

    LineContext& ctx_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    int callDepth_ = 0;
};

} // namespace compiler
