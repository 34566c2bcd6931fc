/*
 * Walks an engine file line by line and collects its type rows, variables and objects into one
 * Project. A line starting with '@' picks the section, and the key lines after it fill the entry
 * which that line appended, so their order matters. A scramble header on the first line supplies
 * the key that decodes the later lines before they are parsed. A bad number stops the read with
 * its line number and key, while index links are checked once the tables are complete.
 */
#include "compiler/EngineFileReader.h"

#include "common/LineScramble.h"
#include "common/NumberText.h"

namespace compiler {

namespace {

std::optional<int> intValue(std::string_view text) {
    bool ok = false;
    const int v = CStrToIntOk(text, ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

// Returns the project, or nullopt with the reason in error; a null error is allowed and just loses
// the text.
std::optional<enginefile::Project> readEngineFileSymbols(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<enginefile::Project> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (text.empty()) return fail("empty file");
    enginefile::Project p;
    std::optional<unsigned char> key;
    enum class In { Other, Types, Var, Object, Block } in = In::Other;
    bool first = true;
    size_t lineNo = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        // For the last line this lands past the end of the text and stops the loop, so a closing
        // line break adds no empty line.
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            first = false;
            if (IsScrambleHeader(line)) {
                key = ScrambleKeyFromHeader(line);
                if (!key) return fail("scramble header without key");
                continue;
            }
        } else if (key) {
            DescrambleLine(*key, line);
        }
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (line.empty()) continue;
        if (line[0] == '@') {
            // The part before '=' names the section: "@VAR=3" and "@VAR" both give "@VAR". Other
            // names leave the state at Other, so their lines are skipped.
            const std::string_view head = std::string_view(line).substr(0, line.find('='));
            in = In::Other;
            if (head == "@TYPES") in = In::Types;
            if (head == "@VAR") {
                in = In::Var;
                // Variables get their index by order of appearance, and back() is valid for the
                // key lines that follow.
                p.variables.emplace_back();
            }
            if (head == "@OBJECT") {
                in = In::Object;
                p.objects.emplace_back();
            }
            continue;
        }
        if (line[0] == '&') {
            // A '&' line inside an object hides the keys after it until the next '@' line, so an
            // NA= in there does not overwrite the object's name.
            if (in == In::Object || in == In::Block) in = In::Block;
            continue;
        }
        const size_t eq = line.find('=');
        // The key keeps its '='; a line without one gets an empty key and matches nothing.
        const std::string_view k = std::string_view(line).substr(0, eq == std::string::npos ? 0 : eq + 1);
        const std::string_view value =
            eq == std::string::npos ? std::string_view() : std::string_view(line).substr(eq + 1);
        auto number = [&](std::optional<int>& out) -> bool {
            out = intValue(value);
            return out.has_value();
        };
        std::optional<int> n;
        switch (in) {
        case In::Types: {
            // Splits at the first ';': "A;B;C" gives "A" and "B;C".
            const size_t semi = line.find(';');
            p.types.push_back({line.substr(0, semi), semi == std::string::npos ? "" : line.substr(semi + 1)});
            break;
        }
        case In::Var: {
            enginefile::Variable& v = p.variables.back();
            if (k == "NA=")
                v.name = std::string(value);
            else if (k == "OI=") {
                if (!number(n)) return fail(where + "OI=");
                v.owner = *n;
            } else if (k == "VT=") {
                // The range is checked before the cast, so only 1 to 8 reach the enum.
                if (!number(n) || *n < 1 || *n > 8) return fail(where + "VT=");
                v.type = enginefile::ValueType(*n);
            } else if (k == "YI=") {
                if (!number(n)) return fail(where + "YI=");
                v.typeIndex = *n;
            } else if (k == "NK=") {
                if (!number(n)) return fail(where + "NK=");
                v.decimals = *n;
            }
            break;
        }
        case In::Object: {
            enginefile::Object& o = p.objects.back();
            if (k == "NA=")
                o.name = std::string(value);
            else if (k == "IV=") {
                if (!number(n)) return fail(where + "IV=");
                o.valueVar = *n;
            } else if (k == "OK=")
                o.kind = value.empty() ? 0 : value[0];
            else if (k == "OC=") {
                if (!number(n)) return fail(where + "OC=");
                o.oc = n;
            } else if (k == "DC=") {
                if (!number(n)) return fail(where + "DC=");
                o.deviceCode = n;
            } else if (k == "MI=") {
                if (!number(n)) return fail(where + "MI=");
                o.min = n;
            } else if (k == "MA=") {
                if (!number(n)) return fail(where + "MA=");
                o.max = n;
            } else if (k == "TI=")
                o.listText = std::string(value);
            break;
        }
        default:
            break;
        }
    }
    // Indices that point outside the tables are dropped.
    for (enginefile::Variable& v : p.variables)
        if (v.owner >= int(p.objects.size()) || v.owner < -1) v.owner = -1;
    // Runs last because an object may name a variable that appears later. With 3 variables, 2 is
    // kept and 3 becomes -1, which means no link.
    for (enginefile::Object& o : p.objects)
        if (o.valueVar >= int(p.variables.size()) || o.valueVar < -1) o.valueVar = -1;
    return p;
}

} // namespace compiler
