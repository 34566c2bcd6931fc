// Small helpers shared by many windows: font style and bevel codes, default
// value ranges, IP address tidying, macro-safe texts, FHZ interface counts.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>

#include <cstdint>

namespace quintor {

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

// FS20 and FHT addresses. The project stores them in hexadecimal; users know the
// FS20 notation (base-4 digits written one higher, "1".."4") and the FHT code as
// two decimal pairs.
//
// Hexadecimal text (either case; an empty text is 0) as FS20 digits: at least 12,
// more for a value above FFFFFF (nothing is cut).
QString HexToFS20Code(const QString& hex);
// 12 FS20 digits as 6 upper-case hexadecimal digits (an empty text is 000000).
QString FS20CodeToHex(const QString& code);
// "dddd dddd - dddd" of 12 digits, and back.
QString FormatFS20Code(const QString& code);
QString UnformatFS20Adr(const QString& shown);
// The FS20 notation of a hexadecimal device address, grouped "dddd dddd - dddd".
QString HexToFS20Adr(const QString& hex);
QString FS20AdrToHex(const QString& shown);
// "0A1F" -> "1031": each hexadecimal pair in decimal, at least 2 digits, same order.
QString HexToFHTAdr(const QString& hex);
// "1031" -> "0A1F". Only for 4 decimal digits: anything else (fewer digits, a
// blank or another character inside) gives an empty text.
QString FHTAdrToHex(const QString& code);

} // namespace quintor
