/*
 * Translates an object's lines one by one into a single byte code program. classifyLines() strips
 * the class characters and numbers the typed lines; compileMacro() then handles the block words
 * itself and leaves other statements to LineCompiler. Open blocks wait on a stack that holds their
 * labels until the end word binds them. An error ends only its own line, so one run can report
 * several, but code is produced only if there was none.
 */
#include "compiler/MacroCompiler.h"

#include "compiler/Lexer.h"
#include "compiler/LineCompiler.h"

#include <cstring>

namespace compiler {

bool MacroResult::ok() const {
    for (const Diagnostic& d : diagnostics)
        if (!d.warning) return false;
    return true;
}

std::vector<MacroLine> classifyLines(const std::vector<std::string>& anwList) {
    std::vector<MacroLine> lines;
    int row = 0;
    for (const std::string& raw : anwList) {
        std::string_view s = raw;
        if (!s.empty() && s[0] == '-') s.remove_prefix(1);
        MacroLine line;
        // An empty line gets class 0 and so counts as a typed line, which keeps ROW in step with
        // the lines as typed.
        const unsigned char c = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
        if (c == 28 && s.size() > 1 && s[1] == 25) {
            line.kind = LineClass::Marker;
        } else if (c == 28) {
            line.kind = LineClass::Menu;
            s.remove_prefix(1);
        } else if (c == 23) {
            line.kind = LineClass::Generated;
            s.remove_prefix(1);
        } else {
            line.kind = LineClass::Typed;
            line.row = ++row;
            if (c == 167) s.remove_prefix(1); // stands for a leading chr 23
        }
        line.text = std::string(s);
        lines.push_back(std::move(line));
    }
    return lines;
}

namespace {

// An open WENN. elseLabel is where a false condition jumps; endLabel is valid only once hasElse is
// set. row and text are kept for error 250 if no end word comes.
struct Block {
    bytecode::Label elseLabel;
    bytecode::Label endLabel;
    bool hasElse = false;
    int row = 0;
    std::string text;
};

// Picks the error code by the origin of the line, as the same mistake has its own code for
// generated, menu and typed lines.
int byClass(LineClass k, int generated, int menu, int typed) {
    return k == LineClass::Generated ? generated : k == LineClass::Menu ? menu : typed;
}

} // namespace

MacroResult compileMacro(SymbolTable& symbols, const ObjectSymbol& self,
                         const std::vector<std::string>& anwList) {
    MacroResult result;
    bytecode::ByteCodeWriter w;
    std::vector<Block> blocks;
    bool failed = false;
    for (const MacroLine& line : classifyLines(anwList)) {
        if (line.kind == LineClass::Marker) continue;
        const std::string text = statementText(line.text);
        if (text.empty()) continue;
        result.hasStatements = true;
        LineContext ctx{symbols, self, result.diagnostics, line.row, text};
        std::vector<Token> tokens;
        bool opensBlock = false;
        try {
            tokens = tokenize(text);
            const Token& first = tokens[0];
            // Two tokens mean a single word, because the end token counts as well.
            const bool alone = tokens.size() == 2;
            opensBlock = first.is("WENN");
            if (opensBlock) {
                Block b;
                b.row = line.row;
                b.text = text;
                LineCompiler lc(ctx, tokens);
                bytecode::Condition c = lc.ifCondition(byClass(line.kind, 263, 264, 252));
                const bytecode::Label thenLabel = w.newLabel();
                b.elseLabel = w.newLabel();
                w.ifThen(c, thenLabel, b.elseLabel);
                // The then part follows directly, so its label is bound at once; elseLabel stays
                // open until SONST or the end word.
                w.bind(thenLabel);
                blocks.push_back(b);
            } else if (first.is("SONST")) {
                if (!alone) throw MacroError{240, text.substr(tokens[1].pos)};
                if (blocks.empty()) throw MacroError{262, text};
                Block& b = blocks.back();
                if (b.hasElse) throw MacroError{265, text};
                b.hasElse = true;
                b.endLabel = w.newLabel();
                // Order matters: the jump closes the then part and must come before elseLabel is
                // bound, or a true condition would run on into the else part.
                w.jumpRelative(b.endLabel);
                w.bind(b.elseLabel);
            } else if (first.is("WENN-BLOCK-ENDE") || first.is("ENDEWENN")) {
                if (!alone) throw MacroError{240, text.substr(tokens[1].pos)};
                if (blocks.empty()) throw MacroError{byClass(line.kind, 261, 266, 251), text};
                // A copy, because pop_back() destroys the entry whose labels are still needed.
                Block b = blocks.back();
                blocks.pop_back();
                w.bind(b.hasElse ? b.endLabel : b.elseLabel);
            } else {
                LineCompiler lc(ctx, tokens);
                lc.statement(w);
            }
        } catch (const MacroError& e) {
            failed = true;
            result.diagnostics.push_back({e.code, false, line.row, text, e.exp});
            if (opensBlock) {
                // The block still counts, so that its end word finds it.
                Block b;
                b.row = line.row;
                b.text = text;
                b.elseLabel = w.newLabel();
                blocks.push_back(b);
            }
        } catch (const bytecode::ByteCodeError& e) {
            failed = true;
            // The wording of the writer's message selects the code: with "nested" or "deep" in it
            // the error becomes 999, otherwise 220. Changing those messages changes the listing.
            const bool limit = std::strstr(e.what(), "nested") || std::strstr(e.what(), "deep");
            result.diagnostics.push_back({limit ? 999 : 220, false, line.row, text, e.what()});
        }
    }
    // Blocks left on the stack have no end word. Each gives a 250 at the row of its WENN,
    // outermost first.
    for (const Block& b : blocks) {
        failed = true;
        result.diagnostics.push_back({250, false, b.row, b.text, b.text});
    }
    // Warnings do not set failed, so they do not stop the code. An object with nothing but blank
    // lines and markers ends with empty code and no error.
    if (!failed && result.hasStatements) {
        try {
            result.code = w.finish();
        } catch (const bytecode::ByteCodeError& e) {
            result.diagnostics.push_back({220, false, 0, {}, e.what()});
        }
    }
    return result;
}

} // namespace compiler
