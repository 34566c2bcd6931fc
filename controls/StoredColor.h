// Stored colour values (0x00BBGGRR, or a system colour 0xFF0000xx) as QColor.
#pragma once

#include <QColor>

#include <cstdint>

namespace stored {
constexpr std::int32_t clBlack = 0x000000;
constexpr std::int32_t clMaroon = 0x000080;
constexpr std::int32_t clGreen = 0x008000;
constexpr std::int32_t clGray = 0x808080;
constexpr std::int32_t clSilver = 0xC0C0C0;
constexpr std::int32_t clRed = 0x0000FF;
constexpr std::int32_t clLime = 0x00FF00;
constexpr std::int32_t clYellow = 0x00FFFF;
constexpr std::int32_t clBlue = 0xFF0000;
constexpr std::int32_t clFuchsia = 0xFF00FF;
constexpr std::int32_t clAqua = 0xFFFF00;
constexpr std::int32_t clWhite = 0xFFFFFF;
constexpr std::int32_t clMedGray = 0xA4A0A0;
constexpr std::int32_t clBackground = static_cast<std::int32_t>(0xFF000001);
constexpr std::int32_t clMenu = static_cast<std::int32_t>(0xFF000004);
constexpr std::int32_t clWindow = static_cast<std::int32_t>(0xFF000005);
constexpr std::int32_t clWindowFrame = static_cast<std::int32_t>(0xFF000006);
constexpr std::int32_t clBtnFace = static_cast<std::int32_t>(0xFF00000F);
constexpr std::int32_t clBtnShadow = static_cast<std::int32_t>(0xFF000010);
constexpr std::int32_t clBtnHighlight = static_cast<std::int32_t>(0xFF000014);
constexpr std::int32_t clInfoBk = static_cast<std::int32_t>(0xFF000018);
constexpr std::int32_t clMenuBar = static_cast<std::int32_t>(0xFF00001E);
} // namespace stored

// The colour of a stored value. System colours take fixed values (the classic
// scheme), so pictures do not depend on the desktop; unknown codes give black.
QColor StoredColorToQColor(std::int32_t colour);
// The stored (BGR) value of a plain colour.
std::int32_t QColorToStoredColor(const QColor& colour);
// True for the system colour codes 0xFF0000xx.
bool IsSystemColor(std::int32_t colour);
