/*
 * Turns text fields of the work file into numbers, names and field lists for the mapping. The
 * number readers first strip blanks and tabs, then hand the rest to the common parsers; what they
 * cannot read comes back as nothing, so callers choose their own default.
 */
#include "compiler/project/MappingSupport.h"

#include "common/Cp1252.h"
#include "common/NumberParse.h"

namespace projectcompiler {

std::string trimmed(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t'))
        ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t'))
        --b;
    return std::string(text.substr(a, b - a));
}

namespace {

// The field without its blanks and tabs, when nothing else surrounds the number.
std::optional<std::string> numberField(std::string_view text) {
    std::string t = trimmed(text);
    // Other white space left at an end, such as a line break, rejects the text.
    if (t.empty() || IsAsciiSpace(t.front()) || IsAsciiSpace(t.back())) return std::nullopt;
    return t;
}

} // namespace

std::optional<long long> parseInteger(std::string_view text) {
    const auto t = numberField(text);
    if (!t) return std::nullopt;
    return ParseInteger(*t);
}

std::string withDot(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}

std::optional<double> parseNumber(std::string_view text) {
    const auto t = numberField(text);
    if (!t) return std::nullopt;
    return ParseDecimal(*t, DecimalMark::DotOrComma);
}

// "21,75" has its mark at 2 and a length of 5, so 5 - 2 - 1 = 2; "21" and "21," both give 1.
int decimalsOf(std::string_view text) {
    const std::string t = withDot(trimmed(text));
    const size_t dot = t.find('.');
    if (dot == std::string::npos) return 1;
    const int n = int(t.size() - dot - 1);
    return n < 1 ? 1 : n;
}

// "a;;b;" gives "a", "" and "b"; an empty text gives no fields at all, so callers must check the
// count before indexing.
std::vector<std::string> splitFields(std::string_view text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(sep, start);
        if (end == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            break;
        }
        out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string upperName(std::string_view text) { return Cp1252Upper(trimmed(text)); }

// Replaces one character by one, so a caller can compare the result with its input to see whether
// anything changed.
std::string engineDescription(std::string_view text) {
    std::string s(text);
    for (char& ch : s)
        if (ch == ';')
            ch = ',';
        else if (ch == '&')
            ch = '+';
    return s;
}

} // namespace projectcompiler
