// Statement lines of any bytes compiled for a small fixed project: never a crash, and every
// program that compiles disassembles and names only variables and objects of its tables.
#include "common/ByteCodeDisassembler.h"
#include "common/EngineFileBuilder.h"
#include "compiler/fuzz/FuzzHome.h"
#include "compiler/Listing.h"
#include "compiler/MacroCompiler.h"
#include "compiler/Symbols.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const enginefile::Project home = fuzzhome::Home();
    std::vector<std::string> lines;
    std::string line = "-";
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(line);
            line = "-";
        } else {
            line += char(data[i]);
        }
    }
    lines.push_back(line);

    compiler::SymbolTable symbols = compiler::symbolsFromProject(home);
    const compiler::ObjectSymbol& self = *symbols.object("ALLES_AN");
    const compiler::MacroResult r = compiler::compileMacro(symbols, self, lines);
    compiler::Listing listing;
    for (const compiler::Diagnostic& d : r.diagnostics)
        listing.macro(self.name, d);
    (void)listing.text();
    if (!r.ok() || r.code.empty()) return 0;

    (void)bytecode::disassemble(r.code); // throws (and so fails) on a malformed program
    const int32_t variables = int32_t(home.variables.size() + symbols.constants().all().size());
    for (const bytecode::IndexField& f : bytecode::indexFields(r.code)) {
        const int32_t limit =
            f.kind == bytecode::IndexField::Kind::Object ? int32_t(home.objects.size()) : variables;
        if (f.index < 0 || f.index >= limit) std::abort();
    }
    return 0;
}
