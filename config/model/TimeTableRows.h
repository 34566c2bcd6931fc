// The rows of the fixed macro times ("day;time;macro") and of the presence
// simulation ("day;from;to;device;action;duration from;duration to"): what
// their grids offer and which rows are kept.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace quintor {

// "Sonnenaufgang" -> "SA", "Sonnenuntergang" -> "SU", anything else unchanged.
QString SunTimeForEntry(const QString& cell);
// A text beginning "SA" -> "Sonnenaufgang", "SU" -> "Sonnenuntergang"; else unchanged.
QString SunTimeFromEntry(const QString& entry);

// Macros a fixed time may start: used objects with InternObj 0 and HdwTyp other than 1.
QStringList MacroTimeMacros(const ProjectModel& m);
// Devices of the presence simulation: objects with HdwTyp 1 bound to a channel
// whose DevID is not 301 (an object without a channel is left out).
QStringList PresenceDevices(const ProjectModel& m);
// The values a presence row may switch the device to (FillValueCombo); a number
// device (ObjArt 'N', such as a dimmer) offers the whole numbers of its range when
// they are at most 1001.
QStringList PresenceValues(const ProjectModel& m, const QString& device);
// The whole numbers a number device may be switched to (its range rounded inwards),
// also typed; none for any other device.
std::optional<std::pair<int, int>> PresenceNumberRange(const ProjectModel& m, const QString& device);
// True for a drive (DevCode 1300), whose durations are emptied when chosen.
bool PresenceDeviceIsDrive(const ProjectModel& m, const QString& device);

// The rows kept on OK: macro times with all three cells set; presence rows with
// day, from, device and action set. Cells are joined with ';'.
QStringList CollectMacroTimes(const std::vector<QStringList>& rows);
QStringList CollectPresenceRows(const std::vector<QStringList>& rows);

} // namespace quintor
