#pragma once
// The report request to the FHT radiator thermostats (interface kind 2000,
// owner DC= 10020): one "setValue" of "FHTCMD" with 26143 (0x661F) per
// thermostat, which asks it to report its values.

#include "engine/core/Queues.h"

#include <vector>

// One entry per thermostat with an address, copied under EngineLock.
std::vector<TQueueEntry> FhtReportRequests();

// Sends them on the calling thread (start-up read).
void SendFhtReportRequests();
// Hands them to the device-call thread (callbacks: the server thread does not wait).
void PostFhtReportRequests();
