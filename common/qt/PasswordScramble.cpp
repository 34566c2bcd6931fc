/*
 * Converts passwords to and from their stored form; the QString versions wrap the byte versions,
 * which share one XOR step that undoes itself.
 */
#include "common/qt/PasswordScramble.h"

#include "common/qt/QtCp1252.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

// A byte is changed only if it and its result are both 32 or more, so a second pass with the same
// key restores it. With key 'A' (65), 'a' (97) becomes 32 and back, while 'A' would become 0 and
// stays.
void xorPrintable(std::string& text, unsigned char key) {
    for (char& ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const auto x = static_cast<unsigned char>(c ^ key);
        if (c >= 32 && x >= 32)
            ch = static_cast<char>(x);
    }
}

} // namespace

std::string ScramblePassw(std::string_view password) {
    // Key characters 'A' to 'Z'.
    const auto key = static_cast<unsigned char>('A' + QRandomGenerator::global()->bounded(26));
    std::string body(password.rbegin(), password.rend());
    xorPrintable(body, key);
    return std::string(1, static_cast<char>(key)) + body;
}

std::string DescramblePassw(std::string_view scrambled) {
    if (scrambled.empty())
        return {};
    const auto key = static_cast<unsigned char>(scrambled.front());
    std::string body(scrambled.substr(1));
    xorPrintable(body, key);
    std::reverse(body.begin(), body.end());
    return body;
}

QString ScramblePassw(const QString& password) {
    return fromCp1252(ScramblePassw(std::string_view(toCp1252(password))));
}

QString DescramblePassw(const QString& scrambled) {
    return fromCp1252(DescramblePassw(std::string_view(toCp1252(scrambled))));
}
