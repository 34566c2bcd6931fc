// Rewriting a whole file safely.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// Writes the content to a temporary file in the same folder, flushes it to disk and
// renames it over path, which then has the given mode (0600 for files holding secrets).
// On failure the old file stays as it was, false is returned and, when error is given,
// it receives the reason.
bool RewriteFile(const std::string& path, std::string_view content, mode_t mode = 0644,
                 std::string* error = nullptr);

// Removes the temporary files a RewriteFile of path cut short (by a crash or kill)
// left behind: regular files in path's folder named path's name, '.' and six
// letters or digits. Returns how many were removed.
int RemoveRewriteLeftovers(const std::string& path);
