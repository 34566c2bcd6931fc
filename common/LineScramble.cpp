/*
 * Two independent codings and their inverses: a reversible reverse-and-XOR of whole lines, and a
 * pair coding that carries any byte as characters 32 to 127. File lines use the first alone, with
 * the key taken from a header line. Sign-on texts use both: the line is scrambled, a trailer
 * holding the key is added, and the whole is pair-coded, so reading undoes these steps backwards.
 */
#include "common/LineScramble.h"

#include <algorithm>
#include <array>

namespace {

struct DigitPrefix {
    char digit;
    unsigned char offset;
};

// The offsets lie 96 apart, the length of 32..127, so the three prefixes together reach every
// byte: '7' gives 32..127, '8' 128..223, '9' 224..255 and, wrapping, 0..63.
constexpr std::array<DigitPrefix, 3> kPrefixes = {{{'7', 0x00}, {'8', 0x60}, {'9', 0xC0}}};

bool IsPairChar(unsigned char c) {
    return c >= 32 && c <= 127;
}

bool IsPrefix(char c) {
    return std::any_of(kPrefixes.begin(), kPrefixes.end(),
                       [c](const DigitPrefix& p) { return p.digit == c; });
}

} // namespace

void XorPrintable(std::string& line, unsigned char key) {
    for (char& ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        const auto x = static_cast<unsigned char>(c ^ key);
        // Testing both values makes the step its own inverse and creates no control characters.
        // With key 61, 'A' (65) becomes '|' (124), while '1' (49) would become 12 and so stays.
        if (c >= 32 && x >= 32) ch = static_cast<char>(x);
    }
}

void ScrambleLine(unsigned char key, std::string& line) {
    if (key == 0) return;
    std::reverse(line.begin(), line.end());
    XorPrintable(line, key);
}

void DescrambleLine(unsigned char key, std::string& line) {
    DescrambleLine(key, line.data(), line.size());
}

void DescrambleLine(unsigned char key, char* line, std::size_t size) {
    if (key == 0) return;
    // The XOR ignores positions, so doing it before the reversal undoes ScrambleLine just as well.
    for (char* ch = line; ch != line + size; ++ch) {
        const auto c = static_cast<unsigned char>(*ch);
        const auto x = static_cast<unsigned char>(c ^ key);
        if (c >= 32 && x >= 32) *ch = static_cast<char>(x);
    }
    std::reverse(line, line + size);
}

bool IsScrambleHeader(std::string_view line) {
    return line.starts_with(kScrambleMagic);
}

std::optional<unsigned char> ScrambleKeyFromHeader(std::string_view line) {
    // Twelve characters are enough; the filler after the key is not required.
    if (!IsScrambleHeader(line) || line.size() <= kScrambleKeyPos) return std::nullopt;
    // Wraps modulo 256, as the addition in MakeScrambleHeader does: ']' (93) gives 61.
    return static_cast<unsigned char>(static_cast<unsigned char>(line[kScrambleKeyPos]) - kScrambleKeyOffset);
}

std::string MakeScrambleHeader(unsigned char key, char filler1, char filler2) {
    std::string header(kScrambleHeader);
    header += filler1;
    header += static_cast<char>(static_cast<unsigned char>(key + kScrambleKeyOffset));
    header += filler2;
    return header;
}

std::string DescrambleDigits(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto prefix = std::find_if(kPrefixes.begin(), kPrefixes.end(),
                                         [c = text[i]](const DigitPrefix& p) { return p.digit == c; });
        // A prefix digit at the very end has no partner and stands for itself.
        if (prefix != kPrefixes.end() && i + 1 < text.size()) {
            out += static_cast<char>(static_cast<unsigned char>(text[i + 1]) + prefix->offset);
            // The partner is consumed here, so "77" gives one '7' and does not start another pair.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string ScrambleDigits(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 && c <= 126 && !IsPrefix(ch)) {
            out += ch;
            continue;
        }
        // The first prefix whose base fits is taken: '8' becomes "78", and byte 10 becomes "9J",
        // as 10 - 192 wraps to 74.
        for (const DigitPrefix& p : kPrefixes) {
            const auto base = static_cast<unsigned char>(c - p.offset);
            if (IsPairChar(base)) {
                out += p.digit;
                out += static_cast<char>(base);
                break;
            }
        }
    }
    return out;
}

std::string DescrambleText(std::string_view text) {
    std::string plain = DescrambleDigits(text);
    if (plain.size() < 4) return {};
    // The key must be read before the trailer is cut off.
    const auto key = static_cast<unsigned char>(plain[plain.size() - 2]);
    plain.resize(plain.size() - 4);
    DescrambleLine(key, plain);
    return plain;
}

std::string ScrambleText(std::string_view text, unsigned char key, char filler) {
    std::string line(text);
    ScrambleLine(key, line);
    // The trailer follows the scrambling, so the key itself is not XORed or reversed; the pair
    // coding then covers it too.
    line += filler;
    line += filler;
    line += static_cast<char>(key);
    line += filler;
    return ScrambleDigits(line);
}
