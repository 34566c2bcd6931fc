// What a project file's bytes have that another's have not, line by line in plain
// text, for the tests that compare the project before and after a window's command.
#pragma once

#include "common/LineScramble.h"
#include "common/ScrambledFile.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace quintor {

// The plain lines of a project file's bytes (the header line as it is).
inline std::vector<std::string> PlainLines(const std::string& bytes) {
    std::vector<std::string> lines = SplitFileLines(bytes);
    if (lines.empty()) return lines;
    const std::optional<unsigned char> key = ScrambleKeyFromHeader(lines.front());
    if (key)
        for (size_t i = 1; i < lines.size(); ++i)
            DescrambleLine(*key, lines[i]);
    return lines;
}

// The lines one file has and the other has not ("- " gone, "+ " added); empty when
// the bytes are equal. withoutHeader: the header line, whose fillers a model may
// draw at random, is not compared.
inline std::string Difference(const std::string& before, const std::string& after,
                              bool withoutHeader = false) {
    if (before == after) return {};
    std::vector<std::string> a = PlainLines(before), b = PlainLines(after);
    if (withoutHeader) {
        if (!a.empty()) a.erase(a.begin());
        if (!b.empty()) b.erase(b.begin());
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::string> gone, added;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(gone));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(added));
    std::string out;
    for (const std::string& line : gone)
        out += "\n  - " + line;
    for (const std::string& line : added)
        out += "\n  + " + line;
    if (out.empty() && !withoutHeader) out = "\n  (the same lines in another order, or another header)";
    return out;
}

} // namespace quintor
