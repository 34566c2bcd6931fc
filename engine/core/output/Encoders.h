// Payload encoders for text displays and FS20 time codes.
//
// A display text becomes a byte-list text: every byte as "0x%02X," and a
// final "0x03", with control bytes for line breaks, colours, icons, sounds and
// the display's own codes for German umlauts.
#pragma once

#include <string>
#include <string_view>

// Byte list of a display text; kind 1 starts with 0x02,0x12, kind 2 with
// 0x02,0x0A,0x12, any other kind with nothing. "<<" is a line break; the escapes
// \C<colour>; \F<colour>; \I<icon>; \L<line>; \S<tone>,<repeats>,<pause>; select
// colours, icons, lines and sounds. A text of more than 198 characters gives
// "OVERFLOW".
std::string EncodeDisplayText(int kind, std::string_view text);

// The code of one escape argument ("0x..," items), empty when there is none.
std::string DisplayIconCode(std::string_view argument);
std::string DisplayColorCode(std::string_view argument);
std::string DisplaySoundCode(std::string_view argument);
std::string DisplayLineCode(std::string_view argument);

// FS20 time code m + 16 e of the shortest duration m x 2^e quarter seconds
// (m 0..15, e 0..12) that covers the seconds; 0 for none; durations beyond
// 15360 seconds get the longest code 0xCF.
int DurationTimeCode(int seconds);

double PowInt(double base, int n);

// 0..6 for "Sonntag".."Samstag" (exact), else -1.
int WeekdayIndex(std::string_view name);
