// The holiday end code ("Koffer") of a radiator thermostat and the times of its
// short holiday list.
#pragma once

#include <QDate>
#include <QStringList>
#include <QTime>

namespace lumara {

// "Dauer_lang": day of month × 256 + month of the end date.
int KofferLong(const QDate& end);
// "Dauer_kurz": the end time in 10-minute steps × 256 + the end day's day of month;
// the end day is tomorrow when now is later than the end time, else today.
int KofferShort(const QDateTime& now, const QTime& end);
// The 48 half hours "00:00" … "23:30".
QStringList HalfHourTimes();
// Half past the next full hour ("00:30" after 23:00, which then ends tomorrow).
QString PreselectedShortTime(const QTime& now);
// The heating windows' items of the devices' own codes below and above the
// temperatures: "Aus" and "An".
QString SetPointOffItem();
QString SetPointOnItem();
// The set-temperature item of t: "Aus" below 6 (or no number), "An" above 30, else
// t with one decimal and ',' ("21,5").
QString SetTemperatureItem(double t);
// The temperatures 6,0 … 30,0 in steps of 0,5.
QStringList SetTemperatureItems();

} // namespace lumara
