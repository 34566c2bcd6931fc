/*
 * Keeps one set of service pointers under a mutex; callers receive a copy and hold no lock
 * afterwards.
 */
#include "engine/core/schedule/SchedulerSeams.h"

#include <mutex>

namespace {

std::mutex servicesMutex;
TSchedulerServices services;

} // namespace

void SetSchedulerServices(const TSchedulerServices& installed) {
    std::lock_guard lock(servicesMutex);
    services = installed;
}

TSchedulerServices InstalledSchedulerServices() {
    std::lock_guard lock(servicesMutex);
    return services;
}
