/*
 * Compiles the statement lines of the mapped objects into byte code and stores it in the project.
 * One symbol table serves all objects, so equal constants share an index across programs.
 */
#include "common/qt/QtCp1252.h"
#include "compiler/MacroCompiler.h"
#include "compiler/Symbols.h"
#include "compiler/project/MappingContext.h"
#include "config/model/ProjectModel.h"

using namespace quintor;

namespace projectcompiler {

void compilePrograms(MappingContext& c) {
    // List texts as the work file may write them, without the ';' after the last item.
    enginefile::Project forSymbols = c.project;
    // Changed in the copy only; c.project keeps its texts as they were mapped.
    for (enginefile::Object& o : forSymbols.objects)
        if (!o.listText.empty() && o.listText.back() != ';') o.listText += ';';
    for (enginefile::TypeEntry& t : forSymbols.types)
        if (!t.attributes.empty() && t.attributes.back() != ';') t.attributes += ';';
    compiler::SymbolTable symbols = compiler::symbolsFromProject(forSymbols);
    for (size_t i = 0; i < c.records.size(); ++i) {
        const TPSObj& o = *c.records[i]->object;
        if (o.AnwList.count() == 0) continue;
        std::vector<std::string> lines;
        lines.reserve(size_t(o.AnwList.count()));
        for (int k = 0; k < o.AnwList.count(); ++k)
            lines.push_back(toCp1252(o.AnwList.text(k)));
        // Relies on records, names, symbols and project objects having the same order.
        const compiler::ObjectSymbol& self = symbols.objects()[i];
        const compiler::MacroResult result = compiler::compileMacro(symbols, self, lines);
        for (const compiler::Diagnostic& d : result.diagnostics)
            c.listing.macro(c.names[i], d);
        // After an error the object gets no new code, while the others still compile.
        if (result.ok()) c.project.objects[i].code = result.code;
    }
    // Must come last, with no variable added since the symbols were built: the constants already
    // have indices in the code.
    compiler::appendConstants(c.project, symbols.constants());
}

} // namespace projectcompiler
