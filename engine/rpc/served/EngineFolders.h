#pragma once
// Paths that callers hand to the file methods. They stay inside the engine's
// folders: the data folder (the engine file's folder, else the working
// folder), the history and log folder and the write folder.

#include <optional>
#include <string>
#include <string_view>

// The path made absolute (relative paths count from the working folder) with
// its folder resolved; nothing for an empty path, a NUL byte, a ".." part, a
// path that names a folder itself, or one outside the engine's folders.
std::optional<std::string> ResolveEngineFilePath(std::string_view path);

// A file a caller names for the engine to write: a plain name (no folder part,
// no "..", no NUL, not "." alone) in the write folder, which is none of the
// engine's own files: the engine file, its state file and the known
// addresses beside it (ProofThrottle.h), the time-table files,
// the logs, the history, DRAVIX.CFG (names compared in any letter case).
// The full path, or nothing.
std::optional<std::string> ResolveWriteFolderName(std::string_view name);
