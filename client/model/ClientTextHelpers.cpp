/*
 * Converts between the texts chosen or typed for a time table and the numbers behind them, and
 * tidies typed engine addresses. DayNames is the shared base: its order, Sunday first, fixes the
 * bits that WeekdayMask and DayMaskToText compute in opposite directions, so reordering it changes
 * both. Day texts are compared exactly, case included.
 */
#include "client/model/ClientTextHelpers.h"

#include "common/qt/QtNumbers.h"

#include <QRegularExpression>

namespace lumara {

int TimeTextToSeconds(const QString& text) {
    if (text == QStringLiteral("Sonnenaufgang")) return 90001;
    if (text == QStringLiteral("Sonnenuntergang")) return 90002;
    static const QRegularExpression time(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
    const QRegularExpressionMatch m = time.match(text);
    if (!m.hasMatch()) return 0;
    const auto part = [&m](int n) { return ParseIntText(m.captured(n)).value_or(0); };
    const int h = part(1), min = part(2);
    const int s = m.captured(3).isEmpty() ? 0 : part(3);
    // "24:00" gives 0, the same result as "00:00", so a caller cannot tell midnight from a bad
    // time.
    if (h > 23 || min > 59 || s > 59) return 0;
    return h * 3600 + min * 60 + s;
}

double SecondsToDayFraction(unsigned int seconds) {
    return static_cast<double>(seconds) / 86400.0;
}

const QStringList& DayNames() {
    static const QStringList names = {QStringLiteral("Sonntag"),    QStringLiteral("Montag"),
                                      QStringLiteral("Dienstag"),   QStringLiteral("Mittwoch"),
                                      QStringLiteral("Donnerstag"), QStringLiteral("Freitag"),
                                      QStringLiteral("Samstag")};
    return names;
}

QString DayMaskToText(int mask) {
    if (mask == 62) return QStringLiteral("Montag-Freitag");
    if (mask == 65) return QStringLiteral("Samstag/Sonntag");
    if (mask == 127 || mask == 255) return QStringLiteral("Täglich");
    // bit 0 Saturday, bit 1 Friday ... bit 6 Sunday
    for (int bit = 0; bit < 7; ++bit)
        if (mask & (1 << bit)) return DayNames().at(6 - bit);
    return {};
}

QString NormalizeIPText(const QString& text) {
    QString s = text;
    if (s.startsWith(QStringLiteral("http://"))) s = s.mid(7, 255);
    // One pass takes a single zero from each part, so "001" needs both: ".001", ".01", ".1".
    for (int i = 0; i < 2; ++i)
        s.replace(QStringLiteral(".0"), QStringLiteral("."));
    for (int i = 0; i < 2; ++i)
        s.replace(QStringLiteral(".."), QStringLiteral(".0."));
    if (s.endsWith(u'.')) s += u'0';
    return s;
}

QStringList InitDayList() {
    QStringList list = DayNames();
    list << QStringLiteral("Täglich") << QStringLiteral("Montag-Freitag")
         << QStringLiteral("Samstag/Sonntag");
    return list;
}

int WeekdayMask(const QString& day) {
    if (day == QStringLiteral("Täglich")) return 127;
    if (day == QStringLiteral("Samstag/Sonntag")) return 65;
    if (day == QStringLiteral("Montag-Freitag")) return 62;
    if (day.isEmpty()) return 0;
    const int at = static_cast<int>(DayNames().indexOf(day));
    // "Dienstag" is at index 2 and gives 1 << 4 = 16. DayMaskToText ignores bit 7, so 128 becomes
    // an empty text there.
    return at < 0 ? 128 : 1 << (6 - at);
}

} // namespace lumara
