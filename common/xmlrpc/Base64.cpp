/*
 * Converts bytes to Base64 text and back. Both encoders run through encode() and differ only in
 * the line feeds; both decoders look characters up with sextet(), whose table is built from
 * kAlphabet at compile time, so the two directions cannot disagree. The strict decoder ends at the
 * first character without a value, while the lenient one steps over it and handles '=' on its own.
 * No state is kept between calls.
 */
#include "common/xmlrpc/Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Foreign bytes are marked -1, since 0 is the valid value of 'A'.
constexpr std::array<std::int8_t, 256> makeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr auto kDecode = makeDecodeTable();

// The cast matters where char is signed: a byte from 0x80 up would otherwise give a negative
// index.
int sextet(char c) {
    return kDecode[static_cast<unsigned char>(c)];
}

std::string encode(std::string_view bytes, bool lineBreaks) {
    std::string out;
    // Four characters for each begun group of three bytes, plus one line feed per 54 bytes.
    out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / 54 + 1);
    std::size_t i = 0;
    int groups = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, cut into four six-bit values from the top: "Man" is 4D 61 6E,
        // giving 19, 22, 5, 46 and so "TWFu".
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                          static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += kAlphabet[n & 63];
        if (lineBreaks && ++groups == 18) {
            out += '\n';
            groups = 0;
        }
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left; the missing low bits stay zero and '=' fills the group. "M"
        // alone gives 19 and 16, so "TQ==".
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += rest == 2 ? kAlphabet[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

} // namespace

bool isBase64Char(char c) {
    return sextet(c) >= 0;
}

std::string base64Encode(std::string_view bytes) {
    return encode(bytes, false);
}

std::string base64EncodeLines(std::string_view bytes) {
    return encode(bytes, true);
}

std::string base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = sextet(c);
        if (v < 0) break; // '=' and foreign characters end the data
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out += static_cast<char>(bits >> 16 & 0xFF);
            out += static_cast<char>(bits >> 8 & 0xFF);
            out += static_cast<char>(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    // Two characters carry 12 bits, of which the lowest 4 are filler; three carry 18 with 2 filler
    // bits. "TQ" is 0x4D0, shifted by 4 gives 0x4D, "M". A single character has too few bits for a
    // byte.
    if (count == 2) {
        out += static_cast<char>(bits >> 4 & 0xFF);
    } else if (count == 3) {
        out += static_cast<char>(bits >> 10 & 0xFF);
        out += static_cast<char>(bits >> 2 & 0xFF);
    }
    return out;
}

std::string base64DecodeSkipping(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::array<int, 4> group{};
    int count = 0;
    for (char c : text) {
        int v;
        if (c == '=') {
            // A mark of its own keeps padding apart from the -1 of characters to be skipped.
            v = -2;
        } else {
            v = sextet(c);
            if (v < 0) continue; // line breaks, blanks and other foreign characters
        }
        group[static_cast<std::size_t>(count++)] = v;
        if (v == -2) {
            // The count already includes the '=' itself, so 2 or less means it stood in the first
            // or second place.
            if (count <= 2) return out; // padding too early: the unfinished group is dropped
            if (count == 3) {           // "xx=" (optionally "xx=="): one byte, then the end
                out += static_cast<char>((group[0] << 2 | group[1] >> 4) & 0xFF);
                return out;
            }
            // "xxx=": two bytes, then the end
            out += static_cast<char>((group[0] << 2 | group[1] >> 4) & 0xFF);
            out += static_cast<char>((group[1] << 4 | group[2] >> 2) & 0xFF);
            return out;
        }
        if (count == 4) {
            // The shifts leave bits of the neighbouring byte above the low eight; the mask removes
            // them.
            out += static_cast<char>((group[0] << 2 | group[1] >> 4) & 0xFF);
            out += static_cast<char>((group[1] << 4 | group[2] >> 2) & 0xFF);
            out += static_cast<char>((group[2] << 6 | group[3]) & 0xFF);
            count = 0;
        }
    }
    return out;
}
