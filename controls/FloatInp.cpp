/*
 * Checks the field on each text change and cuts characters off the end until a number or nothing
 * is left: with the separator ".", "12x4" becomes "12x", then "12".
 */
#include "controls/FloatInp.h"

#include "common/qt/FormatSettings.h"

TFloatInp::TFloatInp(QWidget* parent)
    : QLineEdit(parent), decimalSeparator_(ProgFormatSettings().DecimalSeparator) {
    connect(this, &QLineEdit::textChanged, this, [this] { EditChange(); });
}

bool TFloatInp::IsFloat(const QString& text, QChar separator) {
    const QString t = text.trimmed();
    int i = 0;
    const int n = static_cast<int>(t.size());
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    int digits = 0;
    while (i < n && t[i] >= u'0' && t[i] <= u'9')
        ++i, ++digits;
    if (i < n && t[i] == separator) {
        ++i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9')
            ++i, ++digits;
    }
    // "5." and ".5" pass, as digits on either side count; a lone separator does not.
    if (digits == 0) return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
        int exponent = 0;
        while (i < n && t[i] >= u'0' && t[i] <= u'9')
            ++i, ++exponent;
        if (exponent == 0) return false;
    }
    // A character left over here, such as a second separator, makes the text no number.
    return i == n;
}

void TFloatInp::EditChange() {
    QString t = text();
    if (t == QLatin1String("-")) return;
    if (IsFloat(t, decimalSeparator_)) return;
    const QString before = t;
    while (!t.isEmpty() && !IsFloat(t, decimalSeparator_))
        t.chop(1);
    if (t != before) {
        // Keeps setText from emitting textChanged, which would run this handler again.
        const QSignalBlocker block(this);
        setText(t.toUpper());
    }
    if (!t.isEmpty()) setCursorPosition(static_cast<int>(t.size()));
}
