// The engine's log files, opened for appending.
#pragma once

#include <cstdio>
#include <string>

// Opens the file for appending in binary mode; a file that does not exist yet is
// created readable and writable by its owner only (0600), as its lines name
// callers and values. Null (errno set) when it cannot be opened.
std::FILE* OpenLogForAppend(const std::string& path);

// The open file is no longer the one at path (it, or its folder, was deleted or
// replaced): what is written to it would reach nobody, so it is to be opened
// anew.
bool AppendFileGone(std::FILE* file, const std::string& path);
