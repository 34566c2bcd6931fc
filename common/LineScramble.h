// The line scrambling of the project, defaults, module, device, engine and
// add-on files, and the pair coding of the texts that apps send on sign-on.
//
// A scrambled file starts with the plain header line "@QVX317 - " and three
// characters: a filler, the key character (key byte + kScrambleKeyOffset) and
// a filler. Every later line is reversed and each character c becomes c XOR key
// where both c and c XOR key are 32 or above. Key 0 leaves lines unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kScrambleHeader = "@QVX317 - ";
inline constexpr std::string_view kScrambleMagic = "@QVX317";
// Added to the key byte to give the header's key character.
inline constexpr unsigned char kScrambleKeyOffset = 32;
// The fixed key byte of project files (header key character ']').
inline constexpr unsigned char kProjectScrambleKey = 61;
// Index of the key character in the header line.
inline constexpr size_t kScrambleKeyPos = 11;

// c -> c XOR key for every character where c and c XOR key are both >= 32.
// Applying it twice gives the text back.
void XorPrintable(std::string& line, unsigned char key);

// Reverses the line, then applies the XOR rule. Key 0: unchanged.
void ScrambleLine(unsigned char key, std::string& line);
// Applies the XOR rule, then reverses the line. Key 0: unchanged.
void DescrambleLine(unsigned char key, std::string& line);
// The same on size bytes in place.
void DescrambleLine(unsigned char key, char* line, std::size_t size);

// True when the line begins with "@QVX317".
bool IsScrambleHeader(std::string_view line);
// The key of a header line (its key character less kScrambleKeyOffset);
// nothing when the line is no header or too short to carry the key.
std::optional<unsigned char> ScrambleKeyFromHeader(std::string_view line);
// "@QVX317 - " + filler1 + key character + filler2.
std::string MakeScrambleHeader(unsigned char key, char filler1, char filler2);

// Pair coding of app texts: one of the prefix digits '7', '8', '9' and the
// following character c stand for c + 0x00, c + 0x60 or c + 0xC0 (mod 256);
// every other character stands for itself.
std::string DescrambleDigits(std::string_view text);
// The inverse: characters outside 32..127 and the prefix digits become pairs.
std::string ScrambleDigits(std::string_view text);

// An app's sign-on text: DescrambleDigits, then the second-last character is
// the key, the last four characters are cut and the rest is descrambled.
// A text of fewer than four characters gives an empty text.
std::string DescrambleText(std::string_view text);
// The inverse, with the given fillers around the key (filler, filler, key, filler).
std::string ScrambleText(std::string_view text, unsigned char key, char filler = 'x');
