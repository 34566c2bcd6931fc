/*
 * Converts program bytes to upper-case hex text and back, and lays them out as a block with a
 * length header. formatCodeBlock() builds its lines with toCodeHex(); fromCodeHex() reads hex
 * lines but not the header, whose letters it would take for digits or refuse.
 */
#include "common/ByteCodeHex.h"

#include "common/ByteCode.h"
#include "common/NumberParse.h"

#include <algorithm>

namespace bytecode {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

} // namespace

std::string toCodeHex(std::span<const uint8_t> code) {
    std::string out;
    out.reserve(code.size() * 2);
    for (uint8_t b : code) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::vector<uint8_t> fromCodeHex(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    // -1 means that no digit is waiting for its partner. Skipped characters leave it alone, so a
    // pair may be split by a line end.
    int high = -1;
    size_t highAt = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up do not compare as negative and get skipped as
        // blanks.
        auto c = static_cast<unsigned char>(text[i]);
        if (c <= '/') continue;
        int v = HexDigitValue(char(c), true);
        if (v < 0) throw ByteCodeError::atOffset(i, "not an upper-case hex digit in the code");
        if (high < 0) {
            high = v;
            highAt = i;
        } else {
            out.push_back(uint8_t(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) throw ByteCodeError::atOffset(highAt, "hex digit without its pair");
    return out;
}

std::string formatCodeBlock(std::span<const uint8_t> code, size_t bytesPerLine) {
    // Zero puts the whole program on one line; the step stays at least 1 even for empty code.
    if (bytesPerLine == 0) bytesPerLine = code.size() ? code.size() : 1;
    // The length counts bytes, not digits: 40 bytes at 32 a line give "&CODE=40" and lines of 64
    // and 16 digits.
    std::string out = "&CODE=" + std::to_string(code.size()) + "\n";
    for (size_t i = 0; i < code.size(); i += bytesPerLine) {
        out += toCodeHex(code.subspan(i, std::min(bytesPerLine, code.size() - i)));
        out += '\n';
    }
    return out;
}

} // namespace bytecode
