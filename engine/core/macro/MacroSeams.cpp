/*
 * Keeps one copy of the job service and hands out its address only while all its functions are
 * set.
 */
#include "engine/core/macro/MacroSeams.h"

#include <atomic>

namespace {
TJobService JobService;
std::atomic<bool> JobServiceSet{false};
} // namespace

void SetJobService(const TJobService& service) {
    // Cleared first, so lookups during the copy get null.
    JobServiceSet.store(false);
    JobService = service;
    JobServiceSet.store(service.StartJobThread && service.TakeFreeSlot && service.FillSlot);
}

const TJobService* InstalledJobService() { return JobServiceSet.load() ? &JobService : nullptr; }
