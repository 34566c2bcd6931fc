// Reports of the devices of the other interface kinds (FHZ, EnOcean, 11000).
#pragma once

#include "engine/core/Records.h"

struct TQueueEntry;

// Preparation of reports of the other interface kinds (FHZ, EnOcean, 11000);
// byRule as FindReportDevice gives it. Returns true when the report was
// handled completely.
bool PrepareOtherReport(TQueueEntry& entry, TRtDevice& device, bool byRule);
