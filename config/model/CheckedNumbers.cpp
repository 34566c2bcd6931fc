#include "config/model/CheckedNumbers.h"

#include <QRegularExpression>

std::optional<double> ParseDecimalEntry(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)$"));
    QString t = text.trimmed();
    if (!form.match(t).hasMatch()) return std::nullopt;
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok); // QString::toDouble reads the C form, never the locale
    if (!ok) return std::nullopt;
    return v;
}

std::optional<int> ParseIntegerEntry(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString DecimalEntryText(double value) {
    QString t = QString::number(value, 'f', 6);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.')) t.chop(1);
    t.replace(u'.', u',');
    return t;
}
