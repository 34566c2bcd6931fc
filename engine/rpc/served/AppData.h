#pragma once
// The texts that apps fetch: the data list of modules and objects, the
// object records with their value parts, the value snapshot; and the program
// start by name.
//
// Separators, three characters each: "%06" ends an entry, "%07" starts a
// record or separates the header fields of a list entry, "%08" separates the
// fields of a record.
//
// The builders read the engine tables: the caller holds EngineLock shared;
// buildAppValueSnapshot reads values and needs ValueLock as well.

#include <string>

// Filter 1 (apps of the first kind), 3 or 7: bit 1 adds the SI= field.
std::string buildAppDataList(int filter);
// "ERROR" for an index outside the table or an empty slot, "Error" when a
// variable of the SV= list is missing; both write the log line.
std::string buildAppObjectRecord(int objectIndex, int filter);
std::string buildAppValueSnapshot();
// Queues the program of the first object named as the text before the first
// '='. 1 started, -1 no such object. Takes EngineLock shared itself.
int startProgramByName(const std::string& text);
// "TEMP", "HUMI", "RAIN" ... for a sensor or thermostat code; empty for others.
std::string sensorKindKeyword(int code);
