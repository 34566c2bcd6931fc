// Windows-1252 <-> UTF-8 conversion and the fixed Windows-1252 upper-case table.
// Plain C++, independent of the process locale.
#pragma once

#include <string>
#include <string_view>

// Converts Windows-1252 bytes to UTF-8. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// number, so every byte string survives a round trip.
std::string Cp1252ToUtf8(std::string_view text);

// Appends the UTF-8 bytes of one code point (up to U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// Converts UTF-8 to Windows-1252. Characters without a Windows-1252 byte and
// malformed UTF-8 sequences become `replacement`, one per character or bad byte.
std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

// The code point of one Windows-1252 byte (the five undefined bytes: the C1
// control of the same number).
char32_t Cp1252CodePoint(unsigned char byte);
// The Windows-1252 byte of a code point, or -1 when there is none.
int Cp1252Byte(char32_t codePoint);

// Upper-case of one Windows-1252 character: a-z, the accented letters
// (ä -> Ä, ö -> Ö, ü -> Ü, à -> À ... þ -> Þ), š -> Š, œ -> Œ, ž -> Ž, ÿ -> Ÿ.
// ß, µ and every other character stay unchanged.
char CharUpperDe(char c);

// Upper-case of a Windows-1252 text through CharUpperDe.
std::string Cp1252Upper(std::string_view text);
