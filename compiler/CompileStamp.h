#pragma once
// The compile time the compilers write into their output.

#include <string>

namespace compiler {

// The local time now as "YYYY-MM-DD HH:MM".
std::string nowStamp();

} // namespace compiler
