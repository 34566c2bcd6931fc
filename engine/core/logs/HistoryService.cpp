/*
 * Keeps the one installed history service behind a mutex; callers get a shared_ptr copy, so a
 * replaced service lives until its last user releases it.
 */
#include "engine/core/logs/HistoryService.h"

#include <mutex>

namespace {
std::mutex serviceMutex;
std::shared_ptr<THistoryService> installedService;
} // namespace

void SetHistoryService(std::shared_ptr<THistoryService> service) {
    std::lock_guard lock(serviceMutex);
    installedService = std::move(service);
}

std::shared_ptr<THistoryService> GetHistoryService() {
    std::lock_guard lock(serviceMutex);
    return installedService;
}
