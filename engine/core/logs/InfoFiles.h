// The status files in the working folder: UlmoInfo.txt (what runs since when)
// and UlmoMsg.txt (the latest message). Both are rewritten whole.
#pragma once

#include <string_view>

// UlmoInfo.txt from ProjectVersion:
//   "Projekt: <field 2>", "erstellt am: <field 3>", "aktiv seit: <now>",
//   "Version Dravix: <EngineVersion>", "Version PC-Programm: <field 5 up to '-'>".
// False when the file could not be written.
bool WriteInfoFile();

// UlmoMsg.txt with one line: "<time stamp>: <text>" when withTime is 1, else
// the text alone.
bool WriteMessageFile(std::string_view text, int withTime);

// The message written when execution ends.
inline constexpr std::string_view ExecutionEndedMessage = "Ausf&uuml;hrung beendet<br>";
