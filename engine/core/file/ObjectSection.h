// The lines of an @OBJECT section: the object keys, the block headers
// (&CODE, &G, &TT, &PL, &VI, &SI, &DEV) and the lines of each block.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/file/EngineFileContext.h"
#include "engine/core/Records.h"

// One line of the current object's section (ctx.CurrentObject): a block
// header switches ctx.Block, every other line goes to the block's handler.
void ReadObjectSectionLine(TEngineFileContext& ctx, std::string_view line);

// One object key line (block state Keys): the first key of the fixed order
// that the line holds with a non-empty value is taken.
void ReadObjectLine(TEngineFileContext& ctx, TRtObject& obj, std::string_view line);

// One &CODE line: pairs of upper-case hexadecimal digits; characters up to
// '/' (blank, comma ...) are skipped. Bytes go to the program counter while
// it is below the code length.
void ReadCodeLine(TRtObject& obj, std::string_view line);

// Digits '0'..'9' count 0..9, every other character c counts c - 55 (so
// 'A'..'F' are 10..15); the value is the sum of digit * base^position.
int ParseRadix(std::string_view text, int base);

// Index of the byte after the first run of five bytes 254 that is followed by
// mode; -1 when the object has no code or no run fits.
int FindCodeMarker(const TRtObject& obj, std::uint8_t mode);
