/*
 * Decides which file a caller's path or name may reach, and returns its full path or nothing. Both
 * entry points resolve folders to canonical form first, so that comparisons see real locations and
 * not spellings. One accepts a path whose folder lies in or below an engine folder; the other
 * accepts a bare name in the write folder and rejects the engine's own files. The folder settings
 * are read again on each call.
 */
#include "engine/rpc/served/EngineFolders.h"

#include "engine/core/EngineArgs.h"
#include "engine/core/logs/LogFolders.h"
#include "engine/core/file/StateFile.h"
#include "engine/rpc/served/ProofThrottle.h"
#include "engine/core/logs/History.h"
#include "engine/core/logs/SysLog.h"

#include <cctype>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Compares whole parts, split at either slash: "a/../b" and "a\..\b" match, "a..b" does not.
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

// A folder that cannot be resolved is left out, so it admits no file, while the others still
// count.
std::vector<fs::path> EngineFolders() {
    std::vector<fs::path> folders;
    for (const std::string& folder : {DataFolder.value_or(std::string()), HistoryFolder, WriteFolder})
        if (auto resolved = CanonicalFolder(folder)) folders.push_back(std::move(*resolved));
    return folders;
}

// Compares part by part, not by characters, so "/database" is not inside "/data". A folder counts
// as inside itself.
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
    // A path ending in a separator has an empty last part here, so "logs/" is refused as naming a
    // folder.
    const fs::path name = absolute.filename();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    // Symbolic links in the folder part are followed before the comparison, so a folder that links
    // elsewhere is judged by its target.
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
    if (ec) return std::nullopt;
    const fs::path file = folder / name;
    for (const fs::path& root : EngineFolders())
        if (IsInside(root, folder)) return file.string();
    return std::nullopt;
}

namespace {

// The casts matter: tolower is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
bool SameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool SameFilePath(const fs::path& a, const std::string& b) {
    // An empty path means there is no such file, so it matches nothing.
    if (b.empty()) return false;
    std::error_code ec;
    const fs::path other = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return !ec && other == a;
}

} // namespace

std::optional<std::string> ResolveWriteFolderName(std::string_view name) {
    // The explicit length 3 keeps the NUL in the searched set; without it the literal would end
    // there.
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return std::nullopt;
    const std::optional<fs::path> folder = CanonicalFolder(WriteFolder);
    if (!folder) return std::nullopt;
    const fs::path file = *folder / std::string(name);
    const std::string engineFile = EngineFilePath;
    // These names are refused even when the engine's own file lies in another folder.
    const std::string ownNames[] = {
        fs::path(engineFile).filename().string(),
        engineFile.empty() ? std::string() : fs::path(StateFilePath(engineFile)).filename().string(),
        engineFile.empty() ? std::string() : fs::path(ProofThrottleFilePath(engineFile)).filename().string(),
        "ObjTT.TCF", "PSiTT.TCF", "MacTT.TCF", "syslog.txt", "history.hst", "UlmoInfo.txt", "UlmoMsg.txt",
        "DRAVIX.CFG",
    };
    for (const std::string& own : ownNames)
        if (!own.empty() && SameNameNoCase(name, own)) return std::nullopt;
    // The full paths catch what the names miss, such as a log or history file whose configured
    // name is not in the list above.
    const std::string ownPaths[] = {engineFile, engineFile.empty() ? std::string() : StateFilePath(engineFile),
                                    ProofThrottleFilePath(engineFile), SysLogPath(), HistoryPath().value_or(std::string())};
    for (const std::string& own : ownPaths)
        if (SameFilePath(file, own)) return std::nullopt;
    std::error_code ec;
    // Writing through a link would change its target instead of a file in the write folder. A name
    // that does not exist yet passes both checks.
    if (fs::is_symlink(file, ec) || fs::is_directory(file, ec)) return std::nullopt;
    return file.string();
}
