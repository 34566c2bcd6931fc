#pragma once
// Turns a program's bytes back into assembly text (see ByteCodeAssembler.h for the syntax).
// Safe on any input: it reads only inside the given bytes, nests boundedly, and refuses what is
// not a well-formed program with a ByteCodeError that names the byte offset. For every program it
// accepts, assemble(disassemble(code)) gives the same bytes.

#include "common/ByteCode.h"

#include <cstdint>
#include <span>
#include <string>

namespace bytecode {

std::string disassemble(std::span<const uint8_t> code, IfTargets ifTargets = IfTargets::Relative);

} // namespace bytecode
