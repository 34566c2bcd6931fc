/*
 * Keeps the jobs packed from index 0, with the last used index as the only length; registration
 * does not check for duplicates, so registering twice takes two entries.
 */
#include "engine/core/devices/PeriodicDeviceJobs.h"

std::array<TPeriodicDeviceJob, PeriodicDeviceJobCapacity> PeriodicDeviceJobs;
int PeriodicDeviceJobLast = -1;

bool RegisterPeriodicDeviceJob(TRtObject* object, TPeriodicJobKind kind) {
    if (PeriodicDeviceJobLast >= PeriodicDeviceJobCapacity - 1) return false;
    PeriodicDeviceJobs[++PeriodicDeviceJobLast] = TPeriodicDeviceJob{object, PeriodicJobTimerMask, kind};
    return true;
}

void ClearPeriodicDeviceJobs() {
    PeriodicDeviceJobs.fill(TPeriodicDeviceJob{});
    PeriodicDeviceJobLast = -1;
}
