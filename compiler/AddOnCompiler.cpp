/*
 * Turns add-on source into the text of an add-on file. parseAddOnSource splits the source into
 * objects; compileAddOn then compiles each one against the project's symbols, replaces the indexes
 * in its code by link lines, and writes its constants followed by the object itself. Messages
 * gather in the listing, and an object that fails is skipped so that the others still get theirs.
 * The running number of the constants is carried from object to object.
 */
#include "compiler/AddOnCompiler.h"

#include "common/ByteCodeDisassembler.h"
#include "common/ByteCodeHex.h"
#include "common/Cp1252.h"
#include "common/TextUtils.h"
#include "compiler/MacroCompiler.h"
#include "compiler/Symbols.h"

#include <stdexcept>

namespace compiler {

// Trims before replacing, so only inner blanks become '_': " Licht Flur " gives "LICHT_FLUR".
std::string addOnObjectName(std::string_view name) {
    std::string out = Cp1252Upper(StrTrim(name));
    for (char& c : out)
        if (c == ' ') c = '_';
    return out;
}

std::vector<AddOnObject> parseAddOnSource(std::string_view text) {
    std::vector<AddOnObject> objects;
    bool open = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line counts even without a newline at its end.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, 8) == "@Object=" || line.substr(0, 8) == "@OBJECT=") {
            objects.push_back({std::string(line.substr(8)), {}});
            open = true;
        } else if (line == "@C") {
            // Closes the object: statement lines after this are ignored until another object line
            // opens one. Lines of other kinds, such as "#CREATE", fall through without effect.
            open = false;
        } else if (open && line.substr(0, 3) == "*P=") {
            // "*P=" is swapped for the '-' that a statement line starts with: "*P=x" becomes "-x".
            objects.back().lines.push_back("-" + std::string(line.substr(3)));
        }
    }
    return objects;
}

namespace {

// "LICHT.TEMPERATUR" -> owner and variable; a name without '.' stands for both.
std::pair<std::string, std::string> splitName(const std::string& name) {
    // Only the first '.' splits, so "A.B.C" gives "A" and "B.C".
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return {name, name};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

} // namespace

AddOnResult compileAddOn(std::string_view source, const enginefile::Project& project,
                         std::string_view stamp) {
    AddOnResult r;
    enginefile::EngineFileWriter w;
    w.version(enginefile::versionLineFor(false, "Pravel " + std::string(stamp)));
    int nextConstant = kFirstAddOnConstant;
    int objectsDone = 0, constantsMade = 0;
    size_t codeBytes = 0;
    const std::vector<AddOnObject> objects = parseAddOnSource(source);
    // Within the loop source means the current object and hides the parameter of the same name.
    // source.name is the spelling in the source, used in messages; name is the normalized form,
    // used for lookup and output.
    for (const AddOnObject& source : objects) {
        const std::string name = addOnObjectName(source.name);
        // A new table per object, since compileMacro adds the constants it needs to it; sharing
        // one would write earlier constants again.
        SymbolTable symbols = symbolsFromProject(project);
        const ObjectSymbol* self = symbols.object(name);
        if (!self) {
            // The merge would not install an object the project lacks.
            r.listing.macroError(201, name, 0, "@Object=" + source.name, name);
            continue;
        }
        MacroResult m = compileMacro(symbols, *self, source.lines);
        for (const Diagnostic& d : m.diagnostics)
            r.listing.macro(name, d);
        if (!m.ok()) continue;
        // A macro that yields no code still gets one byte, so the code block is never empty.
        std::vector<uint8_t> code = m.code.empty() ? std::vector<uint8_t>{0xFF} : m.code;
        const ConstantPool& constants = symbols.constants();
        std::vector<std::string> links;
        bool inside = true;
        for (const bytecode::IndexField& f : bytecode::indexFields(code)) {
            const bool object = f.kind == bytecode::IndexField::Kind::Object;
            // Bounds are checked before the index is used below. Variable indexes may run past the
            // project's variables by the number of constants of this object.
            if (f.index < 0 ||
                size_t(f.index) >=
                    (object ? project.objects.size() : project.variables.size() + constants.all().size())) {
                inside = false;
                break;
            }
            const std::string offset = std::to_string(f.offset);
            if (f.kind == bytecode::IndexField::Kind::Object) {
                // Constants are looked up before project variables. A constant's number is
                // nextConstant plus its position in the pool: with nextConstant at 1000003, the
                // second constant of an object gives "K,1000004," and the offset. The link line
                // leaves out the '#' that NA= carries.
                links.push_back("O,-," + project.objects[size_t(f.index)].name + "," + offset);
            } else if (const Constant* c = constants.byIndex(f.index)) {
                links.push_back("K," + std::to_string(nextConstant + (c->index - constants.firstIndex())) +
                                "," + offset);
            } else {
                const auto [owner, var] = splitName(project.variables[size_t(f.index)].name);
                links.push_back("V," + owner + "," + var + "," + offset);
            }
            // Four bytes of 0xFF are -1 as a 32-bit integer; the link line just added says what
            // belongs there.
            for (int i = 0; i < 4; ++i)
                code[f.offset + size_t(i)] = 0xFF;
        }
        if (!inside) {
            r.listing.macroError(220, name, 0, "@Object=" + source.name, "index");
            continue;
        }
        // The writer may reject a text with invalid_argument. Sections already written stay in w,
        // but the logged error keeps the result's file empty.
        try {
            for (const Constant& c : constants.all()) {
                // Constants come before the object whose link lines name them, under the same
                // numbers as there.
                w.section("@VAR");
                w.key("NA=", "#" + std::to_string(nextConstant + (c.index - constants.firstIndex())));
                w.key("VT=", static_cast<long long>(c.type));
                if (c.type == enginefile::ValueType::Double) w.key("NK=", static_cast<long long>(c.decimals));
                w.key("SV=", c.value, 0);
            }
            w.section("@OBJECT");
            w.key("NA=", name);
            w.key("DYNCONC=", static_cast<long long>(constants.all().size()));
            w.marker("&CODE=" + std::to_string(code.size()));
            // 32 bytes per line, the last one shorter: 70 bytes give lines of 32, 32 and 6.
            for (size_t at = 0; at < code.size(); at += 32)
                w.line(bytecode::toCodeHex(
                    std::span<const uint8_t>(code).subspan(at, std::min<size_t>(32, code.size() - at))));
            w.marker("&LINKLIST");
            for (const std::string& l : links)
                w.line(l);
            w.section("@ENDOBJ");
        } catch (const std::invalid_argument& e) {
            r.listing.error(915, e.what());
            continue;
        }
        // Moves on only once the object is complete, so the next one continues the numbering
        // without a gap: after two constants from 1000001 it starts at 1000003.
        nextConstant += int(constants.all().size());
        constantsMade += int(constants.all().size());
        codeBytes += code.size();
        ++objectsDone;
    }
    // Without this a source with no objects would pass as a file holding just the version line.
    if (objects.empty()) r.listing.error(901, "keine Objekte in der Quelle");
    r.listing.info(std::to_string(objectsDone) + " Objekte, " + std::to_string(constantsMade) +
                   " Variablen, " + std::to_string(codeBytes) + " Bytes Code");
    if (r.listing.ok()) r.file = w.text();
    return r;
}

} // namespace compiler
