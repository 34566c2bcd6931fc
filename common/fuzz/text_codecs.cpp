// Checks the Windows-1252 codec and the line scrambling on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/Cp1252.h"
#include "common/LineScramble.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Arbitrary bytes must survive, so each of the 256 byte values needs a UTF-8 form of its own,
    // even those Windows-1252 leaves unassigned.
    if (Utf8ToCp1252(Cp1252ToUtf8(text)) != text) std::abort();
    (void)Utf8ToCp1252(text); // arbitrary, possibly malformed UTF-8

    // The first byte is the key and also stays part of the text; empty input uses 0.
    const unsigned char key = size > 0 ? data[0] : 0;
    std::string line = text;
    ScrambleLine(key, line);
    DescrambleLine(key, line);
    if (line != text) std::abort();
    if (DescrambleDigits(ScrambleDigits(text)) != text) std::abort();
    // DescrambleText is not given the key, so it has to get it from the scrambled text.
    if (DescrambleText(ScrambleText(text, key)) != text) std::abort();
    (void)DescrambleText(text);
    (void)ScrambleKeyFromHeader(text);
    return 0;
}
