/*
 * Converts stored colour numbers to QColor and back. Plain values have red in the low byte, so
 * their bytes are taken apart one by one; system colours are looked up in a fixed table that is
 * already in RGB order.
 */
#include "controls/StoredColor.h"

#include <array>

namespace {

// Classic scheme, indexed by the system colour number.
constexpr std::array<unsigned, 31> kSystemRgb = {
    0xC8C8C8, 0x3A6EA5, 0x0A246A, 0x808080, 0xD4D0C8, 0xFFFFFF, 0x000000, 0x000000, 0x000000, 0xFFFFFF, 0xD4D0C8,
    0xD4D0C8, 0x808080, 0x0A246A, 0xFFFFFF, 0xD4D0C8, 0x808080, 0x808080, 0x000000, 0xD4D0C8, 0xFFFFFF, 0x404040,
    0xD4D0C8, 0x000000, 0xFFFFE1, 0x000000, 0x0000FF, 0xA6CAF0, 0xC0C0C0, 0x316AC5, 0xECE9D8,
};

} // namespace

bool IsSystemColor(std::int32_t colour) {
    return (static_cast<std::uint32_t>(colour) & 0xFF000000u) == 0xFF000000u;
}

QColor StoredColorToQColor(std::int32_t colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    if (IsSystemColor(colour)) {
        const std::uint32_t index = c & 0x00FFFFFFu;
        // 0xFF00000F gives index 15 and so 0xD4D0C8; an index of 31 or more is outside the table.
        if (index >= kSystemRgb.size()) return QColor(Qt::black);
        return QColor::fromRgb(kSystemRgb[index]);
    }
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Alpha is dropped, and a system colour comes back as its plain value, not as its code.
std::int32_t QColorToStoredColor(const QColor& colour) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(colour.red()) |
                                     (static_cast<std::uint32_t>(colour.green()) << 8) |
                                     (static_cast<std::uint32_t>(colour.blue()) << 16));
}
