// Argument readers shared by the built-in functions and the further control
// statements, the write-folder paths of the macro file functions and the
// hand-over of a text to the desktop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/RtValue.h"

// Steps over a '(' at the program counter; true when there was one.
bool ArgListOpen();
// Steps over a ',' at the program counter; true when there was one (another
// argument follows).
bool ArgNext();
// Steps over a ')' at the program counter, if there is one.
void ArgListClose();

// One argument (an expression or an operand) as the wanted type; no value
// when the read failed.
std::optional<TRtValue> ReadArg(TRtValueType wanted);
// One argument read as a text; nothing when the read failed or it has no text.
std::optional<std::string> ReadTextArg();

// The path of a file name of a macro: a relative name is taken in the write
// folder and must not leave it (no ".." part); a name that starts with '/' or
// has ':' as its second character is absolute and kept when allowAbsolute,
// else taken in the write folder as well. Nothing for an empty name or one
// that would leave the folder.
std::optional<std::string> MacroFilePath(std::string_view name, bool allowAbsolute);

// Hands a text to the desktop without a shell: an executable file named by an
// absolute path is started as it is, anything else goes to "xdg-open" as one
// argument. True when the program was started.
bool OpenExternally(const std::string& text);
