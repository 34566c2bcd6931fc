// Day names, day choices of time tables, macro keywords, and the two
// converters used when time tables are written for the compiler.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

// Index 0 = Sunday.
const std::array<QString, 7>& DayNames();
// The seven day names, then "Täglich", "Montag-Freitag", "Samstag/Sonntag".
QStringList DayChoices();
// The 45 macro keywords with their fixed blanks and '('.
const std::array<QString, 45>& MakroWords();

// Bit mask of a day choice: 0 for a blank text, 127 daily, 62 Monday to Friday,
// 65 weekend, 1 Saturday ... 64 Sunday (exact comparison), 128 anything else.
int WeekdayMask(const QString& day);

// Seconds of the day of a time "h[:mm[:ss[,zzz]]]" (hours 0-23, minutes and
// seconds 0-59, blanks around it allowed, milliseconds dropped); 0 when the
// text is no time of day.
int TimeToSeconds(const QString& time);
