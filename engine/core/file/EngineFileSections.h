// Line handlers of the small engine-file sections: @INIT, @TYPES, @VALKEYS,
// @VAR, @MOD and @SUN. Each takes one line with the file's framing removed.
#pragma once

#include <string_view>

#include "engine/core/file/EngineFileContext.h"
#include "engine/core/Records.h"

// @INIT: table sizes, special objects, log switches. 1 when a key was taken.
int ReadInitSection(TEngineFileContext& ctx, std::string_view line);

// @TYPES: appends one type entry while fewer than the announced count exist.
void ReadTypeLine(TEngineFileContext& ctx, std::string_view line);
// @VALKEYS: appends one value key while fewer than the announced count exist.
void ReadValKeyLine(TEngineFileContext& ctx, std::string_view line);
// @VAR: one key of the variable.
void ReadVarLine(TRtVariable& var, std::string_view line);
// @MOD: one key of the module (the line's first four characters name it).
void ReadModuleLine(TEngineFileContext& ctx, TModule& module, std::string_view line);
// @SUN: one setting of SunSettings. 1 when the line set a value.
int ReadSunLine(std::string_view line);
