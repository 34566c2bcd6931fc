/*
 * Keeps one output file open between writes, so that successive writes to the same path need no
 * reopening. OutputLock guards the shared Output record, and CloseLocked expects its caller to
 * hold it.
 */
#include "engine/core/macro/MacroFiles.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace {

struct TOutputFile {
    std::FILE* File = nullptr;
    std::string Path;     // as the macro named it
    std::string Absolute; // for comparisons
};

std::mutex OutputLock;
TOutputFile Output;

void CloseLocked() {
    if (Output.File) std::fclose(Output.File);
    Output = TOutputFile{};
}

} // namespace

std::string AbsoluteFilePath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Only the folder is resolved through links, so a last name that is itself a link keeps its
    // own name. "/a/b/../c.txt" is first reduced to "/a/c.txt".
    const fs::path absolute = fs::absolute(fs::path(path), ec).lexically_normal();
    if (ec) return path;
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
    if (ec) return absolute.string();
    return (folder / absolute.filename()).string();
}

bool WriteMacroFile(const std::string& path, std::string_view text) {
    const std::string absolute = AbsoluteFilePath(path);
    std::lock_guard lock(OutputLock);
    // Compares the path as given, so another spelling of the same file closes and reopens it.
    if (Output.File && Output.Path != path) CloseLocked();
    if (!Output.File) {
        Output.File = std::fopen(path.c_str(), "ab");
        if (!Output.File) return false;
        Output.Path = path;
        Output.Absolute = absolute;
    }
    std::fwrite(text.data(), 1, text.size(), Output.File);
    std::fflush(Output.File);
    return true;
}

void CloseMacroFile() {
    std::lock_guard lock(OutputLock);
    CloseLocked();
}

void CloseMacroFileAt(const std::string& path) {
    const std::string absolute = AbsoluteFilePath(path);
    std::lock_guard lock(OutputLock);
    // Either match is enough, so a differently spelled path still finds the open file.
    if (Output.File && (Output.Path == path || Output.Absolute == absolute)) CloseLocked();
}
