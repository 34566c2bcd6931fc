// The engine's log files, opened for appending.
#pragma once

#include <cstdio>
#include <string>

// Opens the file for appending in binary mode; a file that does not exist yet is
// created readable and writable by its owner only (0600), as its lines name
// callers and values. Null (errno set) when it cannot be opened.
std::FILE* OpenLogForAppend(const std::string& path);
