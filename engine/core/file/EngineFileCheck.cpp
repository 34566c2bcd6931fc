#include "engine/core/file/EngineFileCheck.h"

#include <cctype>
#include <string_view>

#include "engine/core/file/EngineFileLines.h"

namespace {

// The second line of a project file, plain or scrambled.
constexpr std::string_view kProjectEditionWord = "KAMBRELL";

bool IsVersionLine(std::string_view line) {
    return line.size() >= 2 && line[0] == 'V' && std::isdigit(static_cast<unsigned char>(line[1]));
}

} // namespace

TEngineFileKind ExamineEngineFile(const std::string& path) {
    TEngineFileLines lines;
    if (!lines.Open(path)) return TEngineFileKind::NotRead;
    std::string_view line;
    if (!lines.Next(line)) return TEngineFileKind::Empty;
    // The project files and their family are scrambled; an engine file's
    // version line follows the header.
    if (lines.Scrambled() && !lines.Next(line)) return TEngineFileKind::Truncated;
    if (!IsVersionLine(line)) {
        if (lines.Scrambled()) return TEngineFileKind::Project;
        // A project file saved without scrambling: its edition word follows
        // the header (a header of one character is no line here).
        return line == kProjectEditionWord || (lines.Next(line) && line == kProjectEditionWord)
                   ? TEngineFileKind::Project
                   : TEngineFileKind::Text;
    }
    // A last line without its line feed is judged by the load, which
    // compares what it read with the file's own counts.
    while (lines.Next(line))
        if (line == "@INIT") return TEngineFileKind::Engine;
    return TEngineFileKind::Truncated;
}

std::string NotEngineFileLine(const std::string& path, TEngineFileKind kind) {
    const char* what = nullptr;
    switch (kind) {
    case TEngineFileKind::Engine:
    case TEngineFileKind::NotRead:
        return {};
    case TEngineFileKind::Empty:
        what = "eine leere Datei";
        break;
    case TEngineFileKind::Project:
        what = "eine Projektdatei? mit Quintordesk compilieren";
        break;
    case TEngineFileKind::Text:
        what = "eine Textdatei";
        break;
    case TEngineFileKind::Truncated:
        what = "abgeschnitten? mit Quintordesk neu compilieren";
        break;
    }
    return path + " ist keine Engine-Datei (" + what + ")";
}
