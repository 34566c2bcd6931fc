#pragma once
// The add-on compiler: the source that the engine's setmacro writes ("@Object=<name>",
// "#CREATE", "*P=<line>" ..., "@C"; several objects in a prepared file) compiled against the
// running project into an add-on file. Every variable and object index of the new code is -1
// and named by one link line at its offset; constants are new variables "#1000001", ...
// numbered through the file.

#include "common/EngineFileBuilder.h"
#include "compiler/Listing.h"

#include <string>
#include <string_view>
#include <vector>

namespace compiler {

struct AddOnObject {
    std::string name;               // as written after "@Object="
    std::vector<std::string> lines; // statement lines, each with its leading '-'
};

std::vector<AddOnObject> parseAddOnSource(std::string_view text);

// Add-on constants are numbered from here.
inline constexpr int kFirstAddOnConstant = 1000001;

struct AddOnResult {
    std::string file; // the add-on file's text; empty when the listing has errors
    Listing listing;
};

// project: the running project's symbols (readEngineFileSymbols). stamp ends the version line.
AddOnResult compileAddOn(std::string_view source, const enginefile::Project& project, std::string_view stamp);

// Object names of add-on sources: blanks become '_', upper case.
std::string addOnObjectName(std::string_view name);

} // namespace compiler
