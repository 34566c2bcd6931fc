// The folders the logs are written to.
#pragma once

#include <string>
#include <string_view>

// Folders of history.hst and syslog.txt, and of the files macros write; taken
// from the engine file by InitLogPaths (SysLog.h) as folders: a text that does
// not end in a separator gets a '/', so a file name is joined to it as is.
// Empty means the working folder. Written only at start-up.
extern std::string HistoryFolder;
extern std::string WriteFolder;

// The folder text as the engine joins file names to it: empty stays empty,
// any other text ends in '/' (or the '\' it ends in).
std::string AsFolder(std::string_view text);
