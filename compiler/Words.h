#pragma once
// The words of the macro language that stand for a byte-code table entry: statement words for
// the Control and Job statements, and function words for the built-in functions. The arguments
// a word takes follow the entry's ArgLayout in common/ByteCode.h.

#include "common/ByteCode.h"
#include "common/EngineFileBuilder.h"

#include <optional>
#include <string_view>

namespace compiler {

struct StatementWord {
    std::string_view word; // upper case, Windows-1252
    bool job = false;
    bytecode::Control control{};
    bytecode::Job jobKind{};
    std::string_view prefix;     // a text argument written before the given ones
    std::string_view defaultArg; // the last optional argument when it is left off
};

struct FunctionWord {
    std::string_view word; // upper case, Windows-1252
    bytecode::Function function;
    enginefile::ValueType type;
};

struct MathWord {
    std::string_view word;
    bytecode::Math math;
};

const StatementWord* findStatementWord(std::string_view upper);
const FunctionWord* findFunctionWord(std::string_view upper);
const MathWord* findMathWord(std::string_view upper);

// Result type of a function.
std::optional<enginefile::ValueType> functionType(bytecode::Function f);

} // namespace compiler
