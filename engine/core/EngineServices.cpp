/*
 * Holds the services in use behind one atomic pointer, which starts at the no-services object and
 * is never null.
 */
#include "engine/core/EngineServices.h"

#include <atomic>
#include <cstdio>

namespace {

TNoEngineServices noServices;
std::atomic<TEngineServices*> inUse{&noServices};

} // namespace

TEngineServices& EngineServices() {
    return *inUse.load(std::memory_order_acquire);
}

TEngineServicesInUse::TEngineServicesInUse(TEngineServices& services)
    : previous_(inUse.exchange(&services, std::memory_order_acq_rel)) {}

// Nested objects must end in reverse order of their making, or this puts back services that were
// already replaced.
TEngineServicesInUse::~TEngineServicesInUse() {
    inUse.store(previous_, std::memory_order_release);
}

void TNoEngineServices::HistoryNotice(const std::string& detail) {
    std::fprintf(stderr, "Dravix: history service: %s\n", detail.c_str());
}

void IdleServerThread() {
    // Waits in the kernel; RequestServerStop wakes it.
    while (!ServerStop.load())
        ServerStop.wait(false);
}
