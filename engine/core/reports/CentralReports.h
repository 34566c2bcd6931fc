// Reports of the devices on the central (interface kind 6000).
#pragma once

#include "engine/core/Records.h"

struct TQueueEntry;

// Preparation of a report of a device on the central (interface kind 6000).
// Returns true when the report was handled completely.
bool PrepareCentralReport(TQueueEntry& entry, TRtDevice& device);
