// Small conversions of the client's time-table and connection dialogs, and its day
// choices.
#pragma once

#include <QString>
#include <QStringList>

namespace lumara {

// "Sonnenaufgang" 90001, "Sonnenuntergang" 90002, a time "hh:mm[:ss]" its seconds
// of the day, anything else 0.
int TimeTextToSeconds(const QString& text);
// The seconds as a fraction of a day.
double SecondsToDayFraction(unsigned int seconds);
// 62 "Montag-Freitag", 65 "Samstag/Sonntag", 127 and 255 "Täglich", else the day
// of the lowest of bits 0 to 6 (bit 0 Saturday ... bit 6 Sunday), empty for none.
QString DayMaskToText(int mask);
// A typed engine address without "http://" and without leading zeros in its parts.
QString NormalizeIPText(const QString& text);

// The seven day names, "Sonntag" first.
const QStringList& DayNames();
// The ten day choices of a time table: the day names, "Täglich", "Montag-Freitag",
// "Samstag/Sonntag".
QStringList InitDayList();
// The weekday bits of a day choice: 127, 65, 62, a day's bit, 0 for an empty text,
// 128 for any other text.
int WeekdayMask(const QString& day);

} // namespace lumara
