#pragma once
// Turns a program's bytes back into assembly text (see ByteCodeAssembler.h for the syntax).
// Safe on any input: it reads only inside the given bytes, nests boundedly, and refuses what is
// not a well-formed program with a ByteCodeError that names the byte offset. For every program it
// accepts, assemble(disassemble(code)) gives the same bytes.

#include "common/ByteCode.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bytecode {

std::string disassemble(std::span<const uint8_t> code, IfTargets ifTargets = IfTargets::Relative);

// A 4-byte variable or object index inside a program.
struct IndexField {
    enum class Kind { Variable, Object };
    size_t offset; // position of the field's first byte
    Kind kind;
    int32_t index;

    bool operator==(const IndexField&) const = default;
};

// Every variable and object index of the program in byte order (jump targets and constants are
// no indices). Throws ByteCodeError where disassemble() would.
std::vector<IndexField> indexFields(std::span<const uint8_t> code, IfTargets ifTargets = IfTargets::Relative);

} // namespace bytecode
