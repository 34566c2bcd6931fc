// Value forms and the computed lines of the project file: the lines the project
// compiler reads and the program does not read back.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>

namespace quintor {

// A float in the program's number form (decimal ',').
QString FloatText(double value);
// The value truncated to a whole number.
QString TruncText(double value);
// True for a time of day "h:mm[:ss]" that is set (not "  :  :  " nor blank).
bool ValidTimeText(const QString& text);

// "*V=" line of a variable entry "name;type;value;".
QString VariableLine(const ProjectModel& m, const QString& entry);
// "*T=" line of a time-table row "value;day;time;duration".
QString TimeTableLine(const ProjectModel& m, const TPSObj& obj, const QString& row);
// Compiled presence-simulation row; empty when the row's object does not exist.
QString PresenceRow(const ProjectModel& m, const QString& row);
// Compiled macro-time row.
QString MacroTimeRow(const QString& row);

} // namespace quintor
