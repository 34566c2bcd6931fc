/*
 * Tells whether raw bytes have the frame of a work file before anything is parsed. The first byte
 * decides between the plain and the scrambled form, and the scrambled checks build on each other:
 * the header yields the key, and the key opens the lines read after it. The first check that fails
 * decides the code and message, and a default FrameProblem with code 0 means the frame holds.
 */
#include "compiler/project/WorkFileFrame.h"

#include "common/LineScramble.h"
#include "common/ScrambledFile.h"

#include <vector>

namespace projectcompiler {

namespace {

constexpr const char* kMarkLine = "KAMBRELL";
constexpr const char* kChecksumMark = "#CS#";

FrameProblem problem(int code, std::string message) { return FrameProblem{code, std::move(message)}; }

} // namespace

FrameProblem checkWorkFileFrame(std::string_view bytes) {
    const std::vector<std::string> lines = SplitFileLines(bytes);
    if (lines.empty()) return problem(901, "Datei ist leer");
    const std::string& header = lines.front();
    const bool scrambled = !header.empty() && header[0] == '@';
    if (!scrambled) {
        if (lines.size() < 2 || lines[1] != kMarkLine) return problem(901, "Datei ist keine Projektdatei");
        return {};
    }
    // The literal is split after \xF6 because a hex escape swallows every hex digit that follows,
    // and 'f' is one.
    if (header.rfind(kScrambleHeader, 0) != 0 || header.size() != kScrambleHeader.size() + 3)
        return problem(901, "Falsche Programmversion, Datei kann nicht ge\xF6" "ffnet werden");
    const std::optional<unsigned char> key = ScrambleKeyFromHeader(header);
    // Three lines are needed before lines[1] and lines[2] may be read.
    if (!key || lines.size() < 3) return problem(901, "Datei ist keine Projektdatei");
    std::string mark = lines[1];
    DescrambleLine(*key, mark);
    // Lines scrambled with another key than the header names read as noise here.
    if (mark != kMarkLine) return problem(901, "Datei ist keine Projektdatei (Schl\xFCssel falsch)");
    std::string armed = lines[2];
    DescrambleLine(*key, armed);
    if (armed != kChecksumMark) return problem(902, "Pr\xFC" "fsumme fehlt");
    // Walks back from the end, down to index 3: with four lines only lines[3] is tried, with three
    // none. Empty lines at the end are skipped, and the last line with text must be the checksum
    // line. Its number is not compared here.
    for (size_t i = lines.size(); i-- > 3;) {
        std::string line = lines[i];
        DescrambleLine(*key, line);
        if (line.rfind("@CS=", 0) == 0) return {};
        if (!line.empty()) break;
    }
    return problem(902, "Pr\xFC" "fsumme fehlt");
}

} // namespace projectcompiler
