#pragma once
// A syntax error of one statement line: its listing code and the faulty part.

#include <string>

namespace compiler {

struct MacroError {
    int code;
    std::string exp;
};

} // namespace compiler
