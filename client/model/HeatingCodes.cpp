/*
 * Packs a holiday's end into single integers and builds the texts for time and temperature
 * choices. The functions keep no state; SetTemperatureItems takes each of its texts from
 * SetTemperatureItem.
 */
#include "client/model/HeatingCodes.h"

#include "common/qt/FormatSettings.h"

#include <cmath>

namespace lumara {

int KofferLong(const QDate& end) {
    return end.day() * 256 + end.month();
}

int KofferShort(const QDateTime& now, const QTime& end) {
    const QTime endMinute(end.hour(), end.minute());
    // The comparison is strict and counts seconds: with end 18:30, now 18:30:00 still means today,
    // 18:30:01 tomorrow.
    const QDate day = now.time() > endMinute ? now.date().addDays(1) : now.date();
    // 18:30 on the 5th: 1110 / 10 = 111, and 111 × 256 + 5 = 28421.
    return ((end.hour() * 60 + end.minute()) / 10) * 256 + day.day();
}

QStringList HalfHourTimes() {
    QStringList times;
    for (int i = 0; i < 48; ++i)
        times << QTime(i / 2, (i % 2) * 30).toString(QStringLiteral("HH:mm"));
    return times;
}

QString PreselectedShortTime(const QTime& now) {
    return QTime((now.hour() + 1) % 24, 30).toString(QStringLiteral("HH:mm"));
}

QString SetPointOffItem() {
    return QStringLiteral("Aus");
}

QString SetPointOnItem() {
    return QStringLiteral("An");
}

QString SetTemperatureItem(double t) {
    if (std::isnan(t) || t < 6.0) return SetPointOffItem();
    if (t > 30.0) return SetPointOnItem();
    QString text = QString::number(t, 'f', 1);
    text.replace(u'.', ProgFormatSettings().DecimalSeparator);
    return text;
}

QStringList SetTemperatureItems() {
    QStringList items;
    for (int half = 12; half <= 60; ++half)
        items << SetTemperatureItem(half / 2.0);
    return items;
}

} // namespace lumara
