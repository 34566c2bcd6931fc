// Small helpers shared by many windows: font style and bevel codes, default
// value ranges, IP address tidying, macro-safe texts, FHZ interface counts.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>

#include <cstdint>

// Font style set: bit 0 bold, 1 italic, 2 underline, 3 strike-out.
enum class FontStyle : std::uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
struct FontStyles {
    std::uint8_t bits = 0;
    bool has(FontStyle s) const { return (bits & static_cast<std::uint8_t>(s)) != 0; }
    friend bool operator==(FontStyles, FontStyles) = default;
};
FontStyles ByteToFontStyles(std::uint8_t value); // higher bits ignored
std::uint8_t FontStylesToByte(FontStyles styles);

enum class BevelKind { Lowered, None, Raised, Space };
// 0 lowered, 1 none, 2 raised, 3 space; any other index gives none.
BevelKind BevelIdxToBevel(int index);

// Default value range of a numeric object by its value code (taken as an
// unsigned 16-bit number); other codes leave both limits unchanged.
void DefaultValueRange(int valCode, double& minimum, double& maximum);

// Tidies a typed IP address: leading zeros of the parts go, parts that were 0
// come back, a leading "http://" goes, a final '.' gets a "0". A text still
// holding ':' or "//" is reported ("ungültige IP-Adresse") and returned all the same.
QString NormalizeIP(const QString& text, UserPrompts& prompts);

// Safe inside macro statements: '"' becomes '´', trimmed, '&' becomes a blank.
QString SafeText(const QString& text);

// FHZ2000Count := interfaces with IType up to 2000, FHZ1xxxCount := the others.
void CountFHZInterfaces(ProjectModel& m);

// The FS20 notation of a hexadecimal device address: 12 base-4 digits with
// every digit raised by one, grouped "dddd dddd - dddd".
QString HexToFS20Adr(const QString& hex);
