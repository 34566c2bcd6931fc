#include "engine/rpc/served/EngineFolders.h"

#include "engine/core/EngineArgs.h"
#include "engine/core/logs/SysLog.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool HasParentPart(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// A folder as the engine's writers use it: empty means the working folder.
std::optional<fs::path> CanonicalFolder(const std::string& folder) {
    std::error_code ec;
    fs::path resolved =
        fs::weakly_canonical(folder.empty() ? fs::current_path(ec) : fs::absolute(folder, ec), ec);
    if (ec || resolved.empty()) return std::nullopt;
    return resolved;
}

std::vector<fs::path> EngineFolders() {
    std::vector<fs::path> folders;
    for (const std::string& folder : {DataFolder.value_or(std::string()), HistoryFolder, WriteFolder})
        if (auto resolved = CanonicalFolder(folder)) folders.push_back(std::move(*resolved));
    return folders;
}

bool IsInside(const fs::path& folder, const fs::path& file) {
    auto f = folder.begin();
    auto p = file.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (f->empty()) continue; // the empty last part of a folder ending in '/'
        if (p == file.end() || *f != *p) return false;
    }
    return true;
}

} // namespace

std::optional<std::string> ResolveEngineFilePath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos || HasParentPart(path)) return std::nullopt;
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(std::string(path)), ec).lexically_normal();
    if (ec) return std::nullopt;
    const fs::path name = absolute.filename();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
    if (ec) return std::nullopt;
    const fs::path file = folder / name;
    for (const fs::path& root : EngineFolders())
        if (IsInside(root, folder)) return file.string();
    return std::nullopt;
}
