// Rewriting a whole file safely.
#pragma once

#include <string>
#include <string_view>

// Writes the content to a temporary file in the same folder and renames it
// over path. On failure the old file stays as it was and false is returned.
bool RewriteFile(const std::string& path, std::string_view content);
