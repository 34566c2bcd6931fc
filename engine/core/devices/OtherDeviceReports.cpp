// Preparation of reports from FHZ, EnOcean and further interface kinds. Such
// reports are applied as they arrive until their families get their own
// preparation.
#include "engine/core/devices/DeviceMessages.h"

bool PrepareOtherReport(TQueueEntry&, TRtDevice&) {
    return false;
}
