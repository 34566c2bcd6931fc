#pragma once
// The hex form in which an engine file stores a program: an "&CODE=<length>" header line and
// lines of upper-case hex pairs.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bytecode {

// Upper-case hex pairs without separators.
std::string toCodeHex(std::span<const uint8_t> code);

// Reads hex pairs as the engine's code-line reader does: characters up to '/' (blanks, commas,
// line ends) are skipped, every two other characters form one byte. Only 0-9 and A-F count as
// digits; anything else, or an odd digit count, throws ByteCodeError with the character's offset.
std::vector<uint8_t> fromCodeHex(std::string_view text);

// "&CODE=<length>" and the hex lines, bytesPerLine bytes a line, each line ended by '\n'.
std::string formatCodeBlock(std::span<const uint8_t> code, size_t bytesPerLine = 32);

} // namespace bytecode
