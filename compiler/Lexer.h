#pragma once
// Splits one statement line (Windows-1252, comment and surrounding blanks already removed) into
// tokens. Names and words are compared in upper case; the multi-word and hyphenated words
// ("ist gleich", "wenn-Block-Ende", "e-mail senden" ...) come as one word token with single
// blanks. A ',' between digits is a decimal mark except inside the parentheses of a call.

#include "compiler/MacroError.h"

#include <string>
#include <string_view>
#include <vector>

namespace compiler {

struct Token {
    enum class Kind { Name, Number, Time, Text, Symbol, End };
    Kind kind = Kind::End;
    std::string text;  // as written; a text without its quotes; a symbol ":=", "<=", "(" ...
    std::string upper; // names and words: upper case, phrase words with single blanks
    size_t pos = 0;    // byte offset in the line
    bool phrase = false;
    bool decimal = false; // numbers with a decimal mark

    bool is(std::string_view word) const { return kind == Kind::Name && upper == word; }
    bool sym(std::string_view s) const { return kind == Kind::Symbol && text == s; }
};

// Throws MacroError 100 for an unclosed '"', 240 for a character that belongs to no token.
std::vector<Token> tokenize(std::string_view line);

bool isNameChar(unsigned char c);

// The statement of a line: from the text, a "//" comment outside quotes removed, blanks and tabs
// trimmed at both ends.
std::string statementText(std::string_view line);

} // namespace compiler
