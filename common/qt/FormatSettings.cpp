/*
 * Turns typed text into numbers by the program's fixed forms, giving a fallback value instead of
 * an error. parseFloat checks the text strictly and rewrites it with a dot before the conversion;
 * ToFloatDef calls it up to twice, the second time with other separators accepted.
 */
#include "common/qt/FormatSettings.h"

#include "common/qt/QtNumbers.h"

namespace {

// Reads a number with the given decimal separator and nothing else; false when
// the text is no number.
bool parseFloat(const QString& text, QChar separator, double& value) {
    const QString t = text.trimmed();
    QString normal;
    normal.reserve(t.size());
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        normal.append(t[i++]);
    int digits = 0;
    // isDigit also accepts the digits of other scripts; the limit of 128 keeps it to 0 to 9.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        normal.append(t[i++]);
        ++digits;
    }
    if (i < t.size() && t[i] == separator) {
        normal.append(u'.');
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            normal.append(t[i++]);
            ++digits;
        }
    }
    // Digits on one side of the separator are enough: ",5" and "5," pass this check, "," alone
    // does not.
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        normal.append(u'e');
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            normal.append(t[i++]);
        int expDigits = 0;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            normal.append(t[i++]);
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Anything left over makes the text invalid: with a comma as separator, "1.234,5" stops at the
    // dot.
    if (i != t.size())
        return false;
    const auto number = ParseDecimalText(normal, DecimalMark::Dot, true);
    if (number) value = *number;
    return number.has_value();
}

} // namespace

const FormatSettings& ProgFormatSettings() {
    static const FormatSettings settings;
    return settings;
}

int ToIntDef(const QString& text, int def) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == u'-';
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    if (i == t.size())
        return def;
    long long value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return def;
        value = value * 10 + (c - u'0');
        // Tested at each digit, so a long text cannot overflow value. 2147483648 itself passes,
        // because with a minus it is the lowest int; without one the check after the loop turns it
        // down.
        if (value > 2147483648LL)
            return def;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return def;
    return static_cast<int>(value);
}

double ToFloatDef(const QString& text) {
    const QChar sep = ProgFormatSettings().DecimalSeparator;
    double value = 0.0;
    if (parseFloat(text, sep, value))
        return value;
    // "1.5" fails the first time, becomes "1,5" and gives 1.5. "1.234" gives 1.234, not 1234, and
    // "1.234,5" becomes "1,234,5", which fails again and gives 0.0.
    QString second = text;
    const qsizetype dot = second.indexOf(u'.');
    if (dot >= 0)
        second[dot] = sep;
    const qsizetype comma = second.indexOf(u',');
    if (comma >= 0)
        second[comma] = sep;
    if (parseFloat(second, sep, value))
        return value;
    return 0.0;
}
