// The state file: the values of the objects' variables, written when
// execution ends and read back at the next load ("SAVEVAL=1"). It lies beside
// the engine file with "###" in place of the file's three-letter extension.
//
// Line 1 is the time of writing (local seconds); every further line is
// "name=value" with the value's text form. The line format also serves the
// macro statement that reads a values file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The state file's path for an engine file path.
std::string StateFilePath(std::string_view engineFile);
// The file's content for the present values, the time line first. Line
// breaks inside a value become blanks, so every value stays one line.
std::string BuildStateFile(std::int64_t now);
// Writes the state file of EngineFilePath; nothing happens when it cannot be
// written.
void SaveStateFile();
// Applies the state file of EngineFilePath silently and returns its age in
// seconds; 9002 when it does not open, 9005 when reading it failed.
int RestoreStateFile();
// Removes the temporary files a write of the state file cut short left beside
// it (at the engine's start, before any write); returns how many.
int RemoveStateFileLeftovers();
// The state file written when execution stops or a program asks: SaveStateFile.
void WriteStateFile();
// Applies one "name=value" line: a name with a '.' sets the variable of that
// name, any other the value variable of the object of that name. 0 when the
// line has no '=' (or it stands first) or no value, else 1.
int ApplyStateLine(std::string_view line, std::uint8_t source, std::uint8_t origin);
