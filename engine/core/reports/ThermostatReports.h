// Set points and temperatures that thermostats report: the set-point report
// bookkeeping, the write of a reported set point with its climate control,
// and the byte set points of the EnOcean room thermostats.
#pragma once

#include "engine/core/Records.h"

// A set point reported by a thermostat of class 10010 to 10017: remembers it
// in the record as chosen at the device unless it only echoes the set point
// last written within the last 180 seconds.
void NoteSetPointReport(TRtObject& object, TRtDevice& device, double reported);

// Writes a set point reported for a thermostat object (classes 10010 to
// 10017, 10020), limited by CCMAXT=, and runs its climate control.
void ApplyThermostatValue(TRtObject& object, TRtDevice& device, const TRtValue& value);

// Classes 10060 and 10065: the set point arrives as a byte.
void ApplyByteSetPoint(TRtObject& object, const TRtValue& value);

// A measured temperature of a room (the "TEMPERATURE" rows): the heating
// control runs with the report and the previous temperature, then the
// temperature variable takes the report.
void ApplyRoomTemperature(TRtObject& object, TRtDevice& device, const TRtValue& value);

// Truncated percent of a level: 0.29 gives 29, 0.75 gives 75.
int LevelPercent(double level);

// The value read as a double (bool, list item, int, double; 0.0 otherwise).
double NumericValue(const TRtValue& value);
