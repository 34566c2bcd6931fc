#pragma once
// Compiles the statement lines of one object (its AnwList, each line beginning with '-') into
// byte code. Menu lines (chr 28), generated lines (chr 23) and typed lines are compiled alike;
// block markers (chr 28 + chr 25) are skipped. ROW counts the typed lines, blank ones included;
// menu and generated lines have ROW 0.

#include "compiler/Listing.h"
#include "compiler/Symbols.h"

#include <cstdint>
#include <string>
#include <vector>

namespace compiler {

enum class LineClass { Marker, Menu, Generated, Typed };

struct MacroLine {
    LineClass kind = LineClass::Typed;
    int row = 0;
    std::string text; // after the class characters
};

std::vector<MacroLine> classifyLines(const std::vector<std::string>& anwList);

struct MacroResult {
    std::vector<uint8_t> code; // empty when the object has no statements or on an error
    std::vector<Diagnostic> diagnostics;
    bool hasStatements = false;

    bool ok() const;
};

// Constants the program needs are added to symbols.constants().
MacroResult compileMacro(SymbolTable& symbols, const ObjectSymbol& self,
                         const std::vector<std::string>& anwList);

} // namespace compiler
