#pragma once
// The files a client's time-table text becomes: ObjTT.TCF (code 1111),
// PSiTT.TCF (1121) and MacTT.TCF (1131), in DataFolder.
//
// A file is replaced whole through a temporary file renamed into place; when
// that fails the old file stays, the failure is logged and false is returned.
// Carriage returns and line feeds in the client's names and items are dropped,
// so a text cannot add lines of its own. The tables in memory are not
// touched: the scheduler reloads a file once its TimeTableFilesChanged bit is
// set (the caller sets it when true is returned).

#include <string>

// "O&<name>&<n>;" and n items "value&weekday bits&time&duration;": the
// named object's block of ObjTT.TCF is replaced (dropped when n is 0), the
// other blocks stay as they were.
bool writeObjectTimeTableFile(const std::string& text);
// "<n>;" and n items "weekday bits&time from&time to&name&value&duration
// from&duration to;"; n below 1 deletes the file.
bool writePresenceTableFile(const std::string& text);
// "<n>;" and n items "weekday bits&time&name;"; n below 1 deletes the file.
bool writeMacroTimesFile(const std::string& text);

// The text with every carriage return and line feed taken out.
std::string WithoutLineBreaks(std::string text);
