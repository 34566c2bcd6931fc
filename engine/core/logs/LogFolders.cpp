/*
 * Holds the log folders and makes folder texts joinable: "logs" becomes "logs/".
 */
#include "engine/core/logs/LogFolders.h"

std::string HistoryFolder;
std::string WriteFolder;

std::string AsFolder(std::string_view text) {
    std::string folder(text);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}
