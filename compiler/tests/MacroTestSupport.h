#pragma once
// Small projects for the macro compiler's tests, built as engine-file projects so that the
// symbols come through the same path as a loaded engine file.

#include "common/ByteCodeDisassembler.h"
#include "common/Cp1252.h"
#include "common/EngineFileBuilder.h"
#include "compiler/MacroCompiler.h"
#include "compiler/Symbols.h"

#include <string>
#include <vector>

namespace MacroTest {

using enginefile::ValueType;

struct ObjectSpec {
    std::string name;
    char kind;
    ValueType type;
    std::string start;
    int typeRow = -1; // @TYPES row of a list
    int valCode = 0, devCode = 0;
    std::optional<int> min = {}, max = {};
    int exec = 0;
};

// Objects with a value and a change-time variable each (value 2i, change time 2i + 1), then
// local variables of the last object.
inline enginefile::Project BuildProject(const std::vector<ObjectSpec>& specs,
                                        const std::vector<enginefile::TypeEntry>& types,
                                        const std::vector<std::pair<std::string, ValueType>>& locals = {}) {
    enginefile::Project p;
    p.types = types;
    for (const ObjectSpec& s : specs) {
        const int index = int(p.objects.size());
        enginefile::Variable v;
        v.name = s.name + "." + s.name;
        v.owner = index;
        v.objectValue = true;
        v.type = s.type;
        v.typeIndex = s.typeRow;
        v.startValue = s.start;
        v.decimals = s.type == ValueType::Double ? 1 : 0;
        p.variables.push_back(v);
        enginefile::Variable t;
        t.name = s.name + ".#ZEIT";
        t.owner = index;
        t.type = ValueType::DateTime;
        p.variables.push_back(t);
        enginefile::Object o;
        o.name = s.name;
        o.kind = s.kind;
        o.valueVar = int(p.variables.size()) - 2;
        o.changeTimeVar = int(p.variables.size()) - 1;
        if (s.valCode) o.oc = s.valCode;
        if (s.devCode) o.deviceCode = s.devCode;
        o.min = s.min;
        o.max = s.max;
        if (s.exec) o.exec = s.exec;
        o.history = true;
        p.objects.push_back(o);
    }
    for (const auto& [name, type] : locals) {
        enginefile::Variable v;
        v.name = specs.back().name + "." + name;
        v.owner = int(p.objects.size()) - 1;
        v.type = type;
        p.variables.push_back(v);
    }
    return p;
}

// The home of the worked example: UHR, LICHT, TASTER, TEMP, MELDUNG (v0-v9).
inline enginefile::Project SmallHome() {
    return BuildProject({{"UHR", 'S', ValueType::Text, ""},
                         {"LICHT", 'U', ValueType::ListItem, "0", 0},
                         {"TASTER", 'U', ValueType::ListItem, "0", 1, 0, 0, {}, {}, 2},
                         {"TEMP", 'N', ValueType::Double, "20.0", -1, 0, 0, {}, {}, 2},
                         {"MELDUNG", 'S', ValueType::Text, ""}},
                        {{"Licht", "1Z:aus;2Z:an;MAX=2"}, {"Taster", "1Z:aus;2Z:an;MAX=2"}});
}

// The home of the statement tables; HAUS (o15) runs the statements, its local ZAEHLER is v32,
// constants begin at v33.
inline enginefile::Project TableHome() {
    return BuildProject(
        {
            {"UHR", 'S', ValueType::Text, ""},                       // o0 v0
            {"LICHT", 'U', ValueType::ListItem, "0", 0},             // o1 v2
            {"TASTER", 'U', ValueType::ListItem, "0", 1},            // o2 v4
            {"TEMP", 'N', ValueType::Double, "20.0"},                // o3 v6
            {"MELDUNG", 'S', ValueType::Text, ""},                   // o4 v8
            {"ROLLO", 'U', ValueType::ListItem, "0", 2, 6, 1300},    // o5 v10
            {"TUER", 'U', ValueType::ListItem, "0", 3, 5, 1190},     // o6 v12
            {"DIMMER", 'N', ValueType::Int, "0", -1, 32, 0, 0, 100}, // o7 v14
            {"X", 'N', ValueType::Double, "0.0"},                    // o8 v16
            {"ALARM", 'U', ValueType::ListItem, "0", 4},             // o9 v18
            {"FENSTER", 'U', ValueType::ListItem, "0", 5},           // o10 v20
            {"ALLES_AN", 'M', ValueType::Int, "0"},                  // o11 v22
            {"KNOPF", 'B', ValueType::Int, "0"},                     // o12 v24
            {"FLAG", 'I', ValueType::Bool, ""},                      // o13 v26
            {"STUNDE", 'N', ValueType::Int, "0"},                    // o14 v28
            {"HAUS", 'M', ValueType::Int, "0"},                      // o15 v30
        },
        {{"Licht", "1Z:aus;2Z:an;MAX=2"},
         {"Taster", "1Z:aus;2Z:an;MAX=2"},
         {"Rollo", "1Z:offen;2Z:halb;3Z:T\xFCr ge\xF6"
                   "ffnet;4Z:unten;MAX=4"},
         {"Tuer", "1Z:verriegelt;2Z:entriegelt;3Z:offen;MAX=3"},
         {"Alarm", "1Z:Ruhe;2Z:Alarm;MAX=2"},
         {"Fenster", "1Z:geschlossen;2Z:offen;MAX=2"}},
        {{"ZAEHLER", ValueType::Int}});
}

// The object's lines compiled in a fresh symbol table.
struct Compiled {
    compiler::SymbolTable symbols;
    compiler::MacroResult result;
};

inline Compiled CompileLines(const enginefile::Project& project, const std::string& object,
                             const std::vector<std::string>& anwList) {
    Compiled c{compiler::symbolsFromProject(project), {}};
    const compiler::ObjectSymbol* self = c.symbols.object(object);
    c.result = compiler::compileMacro(c.symbols, *self, anwList);
    return c;
}

// Typed lines: UTF-8 test text to Windows-1252 with the leading '-'.
inline std::vector<std::string> Typed(std::initializer_list<std::string> lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        out.push_back("-" + Utf8ToCp1252(l));
    return out;
}

// Disassembly with the blanks at the line starts removed and lines joined by " / ".
inline std::string Assembly(const std::vector<uint8_t>& code) {
    if (code.empty()) return "<none>";
    const std::string text = bytecode::disassemble(code);
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        line.erase(0, line.find_first_not_of(' '));
        if (!out.empty()) out += " / ";
        out += line;
        start = end + 1;
    }
    return out;
}

} // namespace MacroTest
