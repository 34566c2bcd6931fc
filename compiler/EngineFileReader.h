#pragma once
// Reads what the add-on compiler needs of a compiled project's engine file: the @TYPES rows,
// the variables (NA=, OI=, VT=, YI=, NK=) and the objects (NA=, IV=, OK=, OC=, DC=, MI=, MA=,
// TI=). Plain and scrambled files alike; everything else is skipped. The file is outside input:
// a malformed one gives an error text, never a crash.

#include "common/EngineFileBuilder.h"

#include <optional>
#include <string>
#include <string_view>

namespace compiler {

std::optional<enginefile::Project> readEngineFileSymbols(std::string_view text, std::string* error = nullptr);

} // namespace compiler
