// Whether a file is an engine file at all, before it is loaded: a project
// file, a text, an empty file or one cut short is refused with one line that
// names it, instead of running as an empty project.
#pragma once

#include <string>

enum class TEngineFileKind {
    Engine,    // a version line ("V" and a digit) and an @INIT section (the load checks its counts)
    NotRead,   // it cannot be opened: the load says why
    Empty,     // no line of two characters or more
    Project,   // scrambled, and its second line is no version line
    Text,      // its first line is no version line (nor the scrambled header)
    Truncated, // a version line, but no @INIT section (or, from the load, less than its counts)
};

// Looks at the file's framing: its first lines and the lines up to its @INIT
// section (the compiler writes it right after @CONFIG).
TEngineFileKind ExamineEngineFile(const std::string& path);

// The line standard error gets for a file that is no engine file ("<path> ist
// keine Engine-Datei (...)"); empty for Engine and NotRead.
std::string NotEngineFileLine(const std::string& path, TEngineFileKind kind);
