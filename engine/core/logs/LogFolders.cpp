#include "engine/core/logs/LogFolders.h"

std::string HistoryFolder;
std::string WriteFolder;
