// The folders the logs are written to.
#pragma once

#include <string>

// Folders of history.hst and syslog.txt, and of the files macros write; taken
// from the engine file by InitLogPaths (SysLog.h). Empty means the working
// folder. The folder text is joined to a file name unchanged. Written only at
// start-up.
extern std::string HistoryFolder;
extern std::string WriteFolder;
