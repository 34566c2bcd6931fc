// The climate control that follows a time-table switch point of a thermostat
// object (device codes 10001 to 10019 with a device): with &SI entries the
// thermostat control runs with the new value; without, the heating control
// of classes 10010, 10011, 10012 and 10014 with their climate flag set runs
// with the room temperature.
#pragma once

struct TRtObject;

void ApplyTimeTableClimate(TRtObject& object);
