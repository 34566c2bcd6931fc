/*
 * Splits file text into lines and builds scrambled text from lines. ScrambleFileText writes a
 * header made from the key and two random fillers, then the lines, each scrambled with that same
 * key. The random helpers share one generator per thread.
 */
#include "common/ScrambledFile.h"

#include "common/LineScramble.h"

#include <algorithm>
#include <random>

namespace {

std::mt19937& generator() {
    thread_local std::mt19937 gen{std::random_device{}()};
    return gen;
}

} // namespace

std::vector<std::string_view> SplitFileLineViews(std::string_view text) {
    std::vector<std::string_view> lines;
    // One more than the newlines is the most lines possible, so the vector never regrows.
    lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        // Only one '\r' goes, and an empty line stays: "a\r\n\nb\n" gives "a", "" and "b".
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(start, end - start));
        start = next;
    }
    return lines;
}

std::vector<std::string> SplitFileLines(std::string_view text) {
    const std::vector<std::string_view> views = SplitFileLineViews(text);
    // The copies no longer depend on the caller's text, as the views do.
    return std::vector<std::string>(views.begin(), views.end());
}

unsigned char RandomScrambleKey() {
    // Key and key character (key + offset) both printable: 32 .. 126 - offset.
    std::uniform_int_distribution<int> dist(32, 126 - kScrambleKeyOffset);
    return static_cast<unsigned char>(dist(generator()));
}

char RandomScrambleFiller() {
    std::uniform_int_distribution<int> dist(33, 126);
    return static_cast<char>(dist(generator()));
}

std::string ScrambleFileText(const std::vector<std::string>& lines, unsigned char key) {
    std::string out = MakeScrambleHeader(key, RandomScrambleFiller(), RandomScrambleFiller());
    out += '\n';
    // Taken by value because ScrambleLine changes the line in place.
    for (std::string line : lines) {
        ScrambleLine(key, line);
        out += line;
        out += '\n';
    }
    return out;
}

std::string ScrambleFileText(const std::vector<std::string>& lines) {
    return ScrambleFileText(lines, RandomScrambleKey());
}
