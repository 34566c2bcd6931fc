#include "engine/core/file/EngineFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string_view>

#include "engine/core/file/EngineFileLines.h"

namespace {

bool IsVersionLine(std::string_view line) {
    return line.size() >= 2 && line[0] == 'V' && std::isdigit(static_cast<unsigned char>(line[1]));
}

// The file's last byte is a line feed (the compiler ends every line with one).
bool EndsWithLineFeed(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    char last = 0;
    const bool ends = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                      ::pread(fd, &last, 1, info.st_size - 1) == 1 && last == '\n';
    ::close(fd);
    return ends;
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
    if (!IsVersionLine(line)) return lines.Scrambled() ? TEngineFileKind::Project : TEngineFileKind::Text;
    while (lines.Next(line))
        if (line == "@INIT")
            return EndsWithLineFeed(path) ? TEngineFileKind::Engine : TEngineFileKind::Truncated;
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
