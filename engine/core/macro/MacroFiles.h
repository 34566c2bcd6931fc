// The output file of the macro file statements: one open file at a time,
// written by the execution thread and closed on request from other threads
// (the "workfile" method) before they delete or rename it.
#pragma once

#include <string>
#include <string_view>

// Appends the text to the file at path (a path from MacroFilePath): the open
// file is closed first when it is another one; the file is opened for
// appending when needed and the text flushed. False when it does not open.
bool WriteMacroFile(const std::string& path, std::string_view text);
// Closes the open output file and forgets it.
void CloseMacroFile();
// Closes the open output file when it is the file at path (compared in
// absolute form); the next write opens it again.
void CloseMacroFileAt(const std::string& path);
// Absolute form of a path: its folder resolved, its name kept.
std::string AbsoluteFilePath(const std::string& path);
