/*
 * Builds the comma-separated byte list of a display text and the one-byte time code of a duration.
 * EncodeDisplayText walks the text once from left to right: an escape is cut out up to its ';' and
 * handed to the encoder for its letter, "<<" becomes a line break, and each remaining byte becomes
 * one item, replaced first where kFixedCodes lists it. Icons and colours share NamedOrNumberCode
 * and differ in table and base. Nothing is kept between calls.
 */
#include "engine/core/output/Encoders.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "common/NumberText.h"
#include "common/TextUtils.h"

namespace {

// Bounds the damage of a missing ';': the escape then swallows at most 65 characters after its
// letter, 64 as argument and one in place of the ';'.
constexpr size_t kMaxArgument = 64;

struct NamedCode {
    std::string_view name;
    int code;
};

// Names must be stored in upper case, because the lookup compares them with the upper-cased
// argument.
constexpr NamedCode kIcons[] = {
    {"AUS", 0x80},     {"OFF", 0x80},         {"AN", 0x81},        {"ON", 0x81},      {"OFFEN", 0x82},
    {"OPEN", 0x82},    {"GESCHLOSSEN", 0x83}, {"CLOSE", 0x83},     {"FEHLER", 0x84},  {"ERROR", 0x84},
    {"OK", 0x85},      {"INFO", 0x86},        {"NACHRICHT", 0x87}, {"MESSAGE", 0x87}, {"SERVICE", 0x88},
    {"GR\xDCN", 0x89}, {"GREEN", 0x89},       {"GELB", 0x8A},      {"YELLOW", 0x8A},  {"ROT", 0x8B},
    {"RED", 0x8B},
};

constexpr NamedCode kColors[] = {
    {"WEISS", 0x80},  {"WHITE", 0x80},   {"ROT", 0x81},   {"RED", 0x81},  {"ORANGE", 0x82}, {"GELB", 0x83},
    {"YELLOW", 0x83}, {"GR\xDCN", 0x84}, {"GREEN", 0x84}, {"BLAU", 0x85}, {"BLUE", 0x85},
};

// Display codes of the characters the display does not take as they are.
constexpr std::pair<unsigned char, int> kFixedCodes[] = {
    {'&', 0x3B},  {'=', 0x27},  {0xB0, 0x5E}, {0xC4, 0x5B}, {0xD6, 0x23},
    {0xDC, 0x24}, {0xDF, 0x5F}, {0xE4, 0x7B}, {0xF6, 0x7C}, {0xFC, 0x7D},
};

std::string ByteItem(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X,", static_cast<unsigned>(value));
    return buf;
}

// No zero padding, since the digit completes a prefix such as "0xC": 10 gives "0xCA".
std::string HexDigits(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(value));
    return buf;
}

// A number gives base + n (when that is a byte); a name is looked up upper-cased.
template <size_t N>
std::string NamedOrNumberCode(std::string_view argument, const NamedCode (&table)[N], int base) {
    if (!argument.empty() && argument.front() >= '0' && argument.front() <= '9') {
        bool ok = false;
        const int n = CStrToIntOk(argument, ok);
        // The sum must fit one byte, so icons (base 127) take numbers up to 128 and colours (base
        // 128) up to 127. Icon "5" gives 132, the item 0x84, the same as FEHLER.
        if (!ok || n + base > 0xFF) return {};
        return ByteItem(n + base);
    }
    const std::string upper = StrUpperDe(argument);
    for (const NamedCode& entry : table)
        if (entry.name == upper) return ByteItem(entry.code);
    return {};
}

} // namespace

std::string DisplayIconCode(std::string_view argument) {
    return NamedOrNumberCode(argument, kIcons, 127);
}

std::string DisplayColorCode(std::string_view argument) {
    return NamedOrNumberCode(argument, kColors, 128);
}

std::string DisplaySoundCode(std::string_view argument) {
    const std::string upper = StrUpperDe(argument);
    const bool moreFields = CStrCountChar(upper, ',') >= 3;
    std::string f1, f2, f3;
    if (CStrField(f1, 1, 1, upper, ',') <= 0 || CStrField(f2, 2, 2, upper, ',') <= 0 ||
        CStrField(f3, moreFields ? 2 : static_cast<int>(upper.size()), 3, upper, ',') <= 0)
        return {};
    // A field that is no number, or a negative one, falls back to its default instead of dropping
    // the sound.
    auto number = [](const std::string& field, int fallback) {
        bool ok = false;
        const int n = CStrToIntOk(field, ok);
        return ok && n >= 0 ? n : fallback;
    };
    const int tone = number(f1, 1);
    const int repeats = number(f2, 0);
    const int pause = number(f3, 0);
    // Tone 5, repeats 2 and pause 10 give "0x14,0xC5,0x1C,0xD2,0x1D,0xEA,".
    return "0x14,0xC" + HexDigits(tone) + ",0x1C,0xD" + HexDigits(repeats) + ",0x1D,0xE" + HexDigits(pause) +
           ",";
}

std::string DisplayLineCode(std::string_view argument) {
    std::string code = "0x16,0xF";
    code += argument.empty() ? '0' : argument.front();
    code += ',';
    return code;
}

std::string EncodeDisplayText(int kind, std::string_view text) {
    // A plain byte takes five characters ("0x41,"), and 32 leaves room for prefix and end mark:
    // 198 characters need 1022, 199 would need 1027.
    if (5 * text.size() + 32 > 1024) return "OVERFLOW";
    std::string out;
    out.reserve(5 * text.size() + 32);
    if (kind == 1)
        out = "0x02,0x12,";
    else if (kind == 2)
        out = "0x02,0x0A,0x12,";

    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            const char letter = i + 1 < text.size() ? text[i + 1] : '\0';
            // A backslash at the very end has no letter, so the index is capped at the text size
            // to keep substr in range.
            i = std::min(i + 2, text.size());
            size_t end = i;
            while (end < text.size() && end - i < kMaxArgument && text[end] != ';')
                ++end;
            const std::string_view argument = text.substr(i, end - i);
            // The ';' goes with the escape, or the character after an over-long argument.
            i = std::min(end + 1, text.size());
            switch (letter) {
            case 'C':
            case 'F':
                out += "0x11," + DisplayColorCode(argument);
                break;
            case 'I':
                out += "0x13," + DisplayIconCode(argument);
                break;
            case 'L':
                out += DisplayLineCode(argument);
                break;
            case 'S':
                out += DisplaySoundCode(argument);
                break;
            default:
                // An unknown letter drops the whole escape, its argument included.
                break;
            }
            continue;
        }
        if (c == '<' && i + 1 < text.size() && text[i + 1] == '<') {
            out += "0x0A,";
            i += 2;
            continue;
        }
        int code = c;
        for (const auto& [ch, fixed] : kFixedCodes)
            if (ch == c) code = fixed;
        out += ByteItem(code);
        ++i;
    }
    out += "0x03";
    return out;
}

// Exponents are tried from the smallest up, so the first fit is also the finest. 100 s are 400
// quarters: e = 4 reaches only 240, e = 5 fits with m = 13 (416 quarters, 104 s), giving 13 + 80 =
// 93.
int DurationTimeCode(int seconds) {
    if (seconds <= 0) return 0;
    const long long quarters = 4LL * seconds;
    for (int e = 0; e <= 12; ++e)
        for (int m = 0; m <= 15; ++m)
            if (static_cast<long long>(m) << e >= quarters) return m + 16 * e;
    return 15 + 16 * 12;
}

double PowInt(double base, int n) {
    return std::pow(base, n);
}

int WeekdayIndex(std::string_view name) {
    for (int i = 0; i < 7; ++i)
        if (kWeekdayNames[i] == name) return i;
    return -1;
}
