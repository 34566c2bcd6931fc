// Whole files in the line scrambling of common/LineScramble: splitting into lines
// and writing a scrambled file with a fresh random key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The lines of a text; LF or CR LF ends a line, a last line without an end counts.
std::vector<std::string> SplitFileLines(std::string_view text);
// The same as views into text (a reader that copies each line once needs no more).
std::vector<std::string_view> SplitFileLineViews(std::string_view text);

// A random key whose header character is printable, and printable fillers.
unsigned char RandomScrambleKey();
char RandomScrambleFiller();

// The header line with the key and random fillers, then every line scrambled,
// each ended by LF.
std::string ScrambleFileText(const std::vector<std::string>& lines, unsigned char key);
std::string ScrambleFileText(const std::vector<std::string>& lines);
