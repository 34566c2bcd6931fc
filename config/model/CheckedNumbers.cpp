/*
 * Passes typed text to the shared Qt number parsers and formats numbers back with a comma.
 */
#include "config/model/CheckedNumbers.h"

#include "common/qt/QtNumbers.h"

namespace quintor {

std::optional<double> ParseDecimalEntry(const QString& text) {
    return ParseDecimalText(text, DecimalMark::DotOrComma);
}

std::optional<int> ParseIntegerEntry(const QString& text) {
    return ParseIntText(text);
}

QString DecimalEntryText(double value) {
    QString t = QString::number(value, 'f', 6);
    // 100 is "100.000000" here; the loop stops at the point, so 100 keeps its own zeros.
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.')) t.chop(1);
    t.replace(u'.', u',');
    return t;
}

} // namespace quintor
