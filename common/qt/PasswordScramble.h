// Storage form of the visualisation users' passwords in the project file: a
// random key character followed by the reversed password, whose 8-bit codes of
// 32 and more are XORed with the key where the result stays at 32 or more.
// Not a protection, only the form the file uses.
#pragma once

#include <QString>

#include <string>
#include <string_view>

// Exact inverses for any byte string; one password gives different texts.
std::string ScramblePassw(std::string_view password);
std::string DescramblePassw(std::string_view scrambled);

// The same on texts, through Windows-1252.
QString ScramblePassw(const QString& password);
QString DescramblePassw(const QString& scrambled);
