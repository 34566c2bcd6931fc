/*
 * Converts text between Windows-1252 and UTF-8 and upper-cases Windows-1252 text through tables
 * built at compile time. Both directions meet at a code point: decoding takes a byte through
 * CodePointOf and AppendUtf8, encoding assembles and checks one UTF-8 sequence and then asks
 * ByteOf for its byte. Both lean on kHighTable, so a change there alters both directions together.
 * No call keeps state for the next one.
 */
#include "common/Cp1252.h"

#include <array>
#include <cstdint>

namespace {

// Code points of the bytes 0x80..0x9F; the undefined ones keep their own number.
constexpr std::array<char32_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t CodePointOf(unsigned char b) {
    if (b >= 0x80 && b < 0xA0) return kHighTable[b - 0x80];
    return b;
}

// The Windows-1252 byte of a code point, or -1 when there is none.
int ByteOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    // Searches the table backwards, from code point to byte: U+20AC stands at index 0 and gives
    // 0x80. U+0081 finds itself at index 1, while U+0080 is not in the table and ends at -1.
    for (int i = 0; i < 32; ++i)
        if (kHighTable[i] == cp) return 0x80 + i;
    return -1;
}

constexpr std::array<unsigned char, 256> MakeUpperTable() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = static_cast<unsigned char>(c - 32);
    // Accented letters lie 32 above their capitals, as a to z do. Without the exception 0xF7 would
    // turn into 0xD7, the multiplication sign.
    for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7) // division sign
            t[c] = static_cast<unsigned char>(c - 32);
    // These four do not follow the distance of 32, so each pair is set by hand.
    t[0x9A] = 0x8A; // š
    t[0x9C] = 0x8C; // œ
    t[0x9E] = 0x8E; // ž
    t[0xFF] = 0x9F; // ÿ
    return t;
}

constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

} // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t Cp1252CodePoint(unsigned char byte) {
    return CodePointOf(byte);
}

int Cp1252Byte(char32_t codePoint) {
    return ByteOf(codePoint);
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    // A guess for mostly plain text; the string still grows when needed, as the euro byte 0x80
    // alone becomes three bytes.
    out.reserve(text.size() + text.size() / 4);
    for (char c : text)
        AppendUtf8(out, CodePointOf(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view text, char replacement) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        int len = 0;
        char32_t cp = 0;
        if (b0 < 0x80) {
            len = 1;
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            len = 2;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3;
            cp = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4;
            cp = b0 & 0x07;
        }
        // A lead byte that fits no pattern left len at 0 and fails here. The length check must
        // come before the loop, which reads up to text[i + len - 1].
        bool ok = len > 0 && i + len <= text.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (b & 0x3F);
        }
        // Reject overlong forms, surrogates and values beyond Unicode.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by the sequence length: C0 80 decodes to 0, below the 0x80 that two
        // bytes must reach, and is refused.
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out += replacement;
            // Steps over one byte only, so what follows a broken lead byte is read afresh: E2 41
            // gives the replacement and then 'A'.
            ++i;
            continue;
        }
        const int byte = ByteOf(cp);
        out += byte < 0 ? replacement : static_cast<char>(byte);
        i += len;
    }
    return out;
}

char CharUpperDe(char c) {
    return static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
}

std::string Cp1252Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = CharUpperDe(c);
    return out;
}
