#include "config/model/CheckedNumbers.h"

#include "common/NumberParse.h"
#include "common/qt/QtCp1252.h"

// Entries are trimmed of any Unicode blank here, at the Qt boundary; a character
// left that Windows-1252 lacks becomes '?' and refuses the number.
std::optional<double> ParseDecimalEntry(const QString& text) {
    return ParseDecimal(toCp1252(text.trimmed()), DecimalMark::DotOrComma);
}

std::optional<int> ParseIntegerEntry(const QString& text) {
    return ParseInt(toCp1252(text.trimmed()));
}

QString DecimalEntryText(double value) {
    QString t = QString::number(value, 'f', 6);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.')) t.chop(1);
    t.replace(u'.', u',');
    return t;
}
