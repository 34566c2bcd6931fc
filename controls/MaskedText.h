// Reading and writing the text of a masked line edit as one fixed-width text: the
// mask's literals included, unfilled positions as blanks ("  :  :  ").
#pragma once

#include <QLineEdit>
#include <QString>

namespace MaskedText {

// The shown text with blanks for the unfilled positions.
inline QString read(const QLineEdit& edit) {
    return edit.displayText();
}

// The character at the 1-based position, or a blank past the end.
inline QChar at(const QString& text, int position) {
    return position >= 1 && position <= text.size() ? text.at(position - 1) : QChar(u' ');
}

// text with the 1-based position replaced by c.
inline QString with(QString text, int position, QChar c) {
    if (position >= 1 && position <= text.size()) text[position - 1] = c;
    return text;
}

} // namespace MaskedText
