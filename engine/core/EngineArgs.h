// Which engine file the engine loads: the first argument, else the last
// "AF=" value of DRAVIX.CFG in the working folder, else STDQVE.QVE.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Path of the engine file; lives from start to quit.
extern std::string EngineFilePath;
// Folder of an engine file given as argument, with its closing separator;
// empty when the path has no folder part; none when the path came from
// DRAVIX.CFG or the default. Time-table files and the state-file clean-up
// use it; without it they use the working folder.
extern std::optional<std::string> DataFolder;

inline constexpr const char* ConfigFileName = "DRAVIX.CFG";
inline constexpr const char* DefaultEngineFile = "STDQVE.QVE";

// The folder part of a path up to and including its last '\' or '/'; empty
// when that separator stands at position 0 or 1 or there is none.
std::string DataFolderOf(std::string_view path);

struct TEngineFileChoice {
    std::string Path;
    std::optional<std::string> DataFolder;
    bool NoHardware = false;
    // Why the choice may surprise: DRAVIX.CFG unreadable or without "AF=".
    std::string Note;
};

// The words after the engine file that the engine does not take (a second
// one other than "NOHDW", and any beyond), space-separated; empty when none.
std::string SurplusEngineArguments(const std::vector<std::string>& args);

// args: the program's arguments without the program name.
TEngineFileChoice ChooseEngineFile(const std::vector<std::string>& args);
