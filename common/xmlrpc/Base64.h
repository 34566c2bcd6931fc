#pragma once
// Base64 (RFC 4648 alphabet, '=' padding) on byte strings.

#include <string>
#include <string_view>

// True for the 64 alphabet characters (letters, digits, '+', '/').
bool isBase64Char(char c);

// Encodes without line breaks, padded to a multiple of four characters.
std::string base64Encode(std::string_view bytes);

// Encodes and writes a line feed after every 72 characters (every 18th complete
// group of three bytes), also when that group ends the data.
std::string base64EncodeLines(std::string_view bytes);

// Strict decoding: stops at the end, at the first '=' or at the first character
// outside the alphabet. A last group of two or three characters gives one or two
// bytes; a single leftover character gives nothing.
std::string base64Decode(std::string_view text);

// Lenient decoding: characters outside the alphabet (line breaks, blanks) are skipped
// wherever they stand; '=' in the third or fourth place of a group ends the data with
// one or two bytes from that group. '=' in the first or second place, or text ending
// inside a group, ends decoding without the bytes of the unfinished group.
std::string base64DecodeSkipping(std::string_view text);
