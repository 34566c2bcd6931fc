#pragma once
// The time-table codes of "comdravix": read and write one object's time table
// (1110/1111), the presence simulation (1120/1121) and the macro times
// (1130/1131). They work whether or not execution runs. A write changes only
// its file; the scheduler takes the file over at its next 5-second step.

#include "common/xmlrpc/XmlRpcValue.h"

struct TCallerAccess;

#include <string>

enum TimeTableCommand : int {
    CmdReadObjectTimeTable = 1110,
    CmdWriteObjectTimeTable = 1111,
    CmdReadPresenceTable = 1120,
    CmdWritePresenceTable = 1121,
    CmdReadMacroTimes = 1130,
    CmdWriteMacroTimes = 1131,
};

// Handles the code when it is one of the above (false otherwise).
// A caller with rights to some views only may read and write the time tables
// of objects in its views (writing where they take input) and read the
// presence and macro times; it gets "*A" for the rest.
bool RunTimeTableCommand(int code, XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result,
                         const TCallerAccess& access);

// "<entry count>;<object index>;" and "weekday bits&time&duration&value;" per
// entry; " " for an index that names no object.
std::string ObjTimeTableText(int objectIndex);
// "<count>;" and "object&weekday bits&time from&time to&duration from&duration to&value;" per entry.
std::string PresenceText();
// "<count>;" and "object&weekday bits&time;" per entry.
std::string MacroTimesText();
