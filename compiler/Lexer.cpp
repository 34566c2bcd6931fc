/*
 * Turns a raw source line into tokens in two steps: statementText() cuts the comment and outer
 * blanks, then tokenize() scans the rest from left to right. Each token is tried as quoted text,
 * multi-word phrase, name, time, number and symbol, in that order. A stack of open parentheses
 * carries the only context, which decides whether a comma is a decimal mark or separates
 * arguments.
 */
#include "compiler/Lexer.h"

#include "common/Cp1252.h"

#include <array>

namespace compiler {

namespace {

// Words of more than one part, matched before anything else (blanks: one or more).
constexpr std::array<std::string_view, 14> kPhrases = {
    "WENN-BLOCK-ENDE",
    "IST GLEICH",
    "IST UNGLEICH",
    "IST NICHT",
    "FAHREN AUF",
    "SETZEN AUF",
    "GLEICH WIE",
    "MAKRO AUFRUFEN",
    "MAKRO STARTEN",
    "WAVE-DATEI ABSPIELEN",
    "AUDIO-DATEI ABSPIELEN",
    "STARTE WINDOWS-PROGRAMM",
    "E-MAIL SENDEN",
    "E-MAILS HOLEN",
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the phrase match at pos, 0 when none.
size_t matchPhrase(std::string_view line, size_t pos, std::string_view phrase) {
    // i runs over the line and k over the phrase, so the result is the length in the line: "ist
    // gleich" gives 12 for the 10 characters of IST GLEICH.
    size_t i = pos;
    for (size_t k = 0; k < phrase.size(); ++k) {
        if (phrase[k] == ' ') {
            if (i >= line.size() || !isBlank(line[i])) return 0;
            while (i < line.size() && isBlank(line[i]))
                ++i;
            continue;
        }
        if (i >= line.size() || CharUpperDe(line[i]) != phrase[k]) return 0;
        ++i;
    }
    // A phrase must end at a word boundary, so "ist gleichen" does not match.
    if (i < line.size() && isNameChar(static_cast<unsigned char>(line[i]))) return 0;
    return i - pos;
}

} // namespace

// Bytes from 127 up count as letters, which covers the Windows-1252 umlauts.
bool isNameChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c == '`' || c >= 127;
}

std::string statementText(std::string_view line) {
    size_t end = line.size();
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // A "//" inside quotes is text, so "a//b" stays whole. After an unclosed quote no comment
        // is cut, and tokenize() then reports the quote.
        if (line[i] == '"') quoted = !quoted;
        if (!quoted && line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            end = i;
            break;
        }
    }
    size_t begin = 0;
    while (begin < end && isBlank(line[begin]))
        ++begin;
    while (end > begin && isBlank(line[end - 1]))
        --end;
    return std::string(line.substr(begin, end - begin));
}

std::vector<Token> tokenize(std::string_view line) {
    std::vector<Token> tokens;
    // Per open parenthesis: whether it opens the arguments of a call (a name before it).
    std::vector<bool> parens;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (c == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) throw MacroError{100, std::string(line.substr(i))};
            t.kind = Token::Kind::Text;
            t.text = std::string(line.substr(i + 1, close - i - 1));
            i = close + 1;
            tokens.push_back(std::move(t));
            continue;
        }
        if (isNameChar(static_cast<unsigned char>(c))) {
            // Phrases go first because '-' and blanks are no name characters; otherwise "e-mail
            // senden" would fall into four tokens.
            if (!isDigit(c)) {
                size_t len = 0;
                for (std::string_view p : kPhrases)
                    if ((len = matchPhrase(line, i, p)) != 0) {
                        t.kind = Token::Kind::Name;
                        t.text = std::string(line.substr(i, len));
                        // Takes the listed spelling, so later comparisons need not care about
                        // extra blanks.
                        t.upper = std::string(p);
                        t.phrase = true;
                        break;
                    }
                if (len) {
                    i += len;
                    tokens.push_back(std::move(t));
                    continue;
                }
            }
            size_t j = i;
            while (j < line.size() && isNameChar(static_cast<unsigned char>(line[j])))
                ++j;
            std::string_view run = line.substr(i, j - i);
            bool digits = true;
            for (char d : run)
                digits = digits && isDigit(d);
            // One letter is enough for a name: "2a" is a name, while "22" goes on to time or
            // number.
            if (!digits) {
                t.kind = Token::Kind::Name;
                t.text = std::string(run);
                t.upper = Cp1252Upper(run);
                i = j;
                tokens.push_back(std::move(t));
                continue;
            }
            // hh:mm[:ss]
            if (j + 1 < line.size() && line[j] == ':' && isDigit(line[j + 1])) {
                // Only the form is checked, so "25:99" is a Time token too and its value is left
                // to parseTime().
                size_t k = j + 1;
                while (k < line.size() && isDigit(line[k]))
                    ++k;
                if (k + 1 < line.size() && line[k] == ':' && isDigit(line[k + 1])) {
                    ++k;
                    while (k < line.size() && isDigit(line[k]))
                        ++k;
                }
                t.kind = Token::Kind::Time;
                t.text = std::string(line.substr(i, k - i));
                i = k;
                tokens.push_back(std::move(t));
                continue;
            }
            // "max(1,5)" gives the numbers 1 and 5, "(1,5)" the single number 1,5. Only the
            // innermost open parenthesis counts, and a '.' is a decimal mark in both.
            const bool inCall = !parens.empty() && parens.back();
            if (j + 1 < line.size() && (line[j] == '.' || (line[j] == ',' && !inCall)) &&
                isDigit(line[j + 1])) {
                size_t k = j + 1;
                while (k < line.size() && isDigit(line[k]))
                    ++k;
                t.decimal = true;
                j = k;
            }
            t.kind = Token::Kind::Number;
            t.text = std::string(line.substr(i, j - i));
            i = j;
            tokens.push_back(std::move(t));
            continue;
        }
        t.kind = Token::Kind::Symbol;
        // Two-character symbols are tried first, or "<=" would become '<' and '='. A lone ':'
        // belongs to no token.
        const std::string_view two = line.substr(i, 2);
        if (two == ":=" || two == "<=" || two == ">=" || two == "<>") {
            t.text = std::string(two);
            i += 2;
        } else if (std::string_view("=<>+-*/%(),.").find(c) != std::string_view::npos) {
            t.text = std::string(1, c);
            ++i;
        } else {
            throw MacroError{240, std::string(line.substr(i))};
        }
        // Looks at the token before "(", so it must run before t is pushed.
        if (t.text == "(") parens.push_back(!tokens.empty() && tokens.back().kind == Token::Kind::Name);
        if (t.text == ")" && !parens.empty()) parens.pop_back();
        tokens.push_back(std::move(t));
    }
    // The End token lets the parser look ahead past the statement, and an empty line still yields
    // one token.
    Token end;
    end.pos = line.size();
    tokens.push_back(end);
    return tokens;
}

} // namespace compiler
