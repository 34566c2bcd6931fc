// Set requests for thermostats.
#pragma once

#include "engine/core/Records.h"

struct TQueueEntry;

// A set request for a room thermostat (DC= 10001 to 10069 but 10020) with a
// device: the set point is kept in its record and, unless a manual set point
// at the device holds back a source-5 request, applied to the object.
void HandleThermostatRequest(TQueueEntry& entry, TRtObject& object);
// A set request for an FHT radiator thermostat (DC= 10020): a set point, or a
// client's "set point%mode%K offer".
void HandleFhtRequest(TQueueEntry& entry, TRtObject& object);
