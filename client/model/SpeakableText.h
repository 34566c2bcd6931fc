// Texts respelled for speech: a text beginning with '*' is rewritten so that an
// English voice reads German words and numbers understandably.
#pragma once

#include <QString>

namespace lumara {

// The text unchanged without a leading '*', else respelled with its numbers as words.
QString MakeSpeakable(const QString& text);
// A number text ("17", "21,5", "12345") as German words for an English voice;
// "Fala" when it cannot be read.
QString NumberWords(const QString& number);
// The word of a digit 1..9, empty for any other.
QString DigitWord(QChar digit);

} // namespace lumara
