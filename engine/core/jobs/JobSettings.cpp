/*
 * Keeps two process-wide job settings that threads may read while another sets them: the port as
 * an atomic, the gateway text behind a mutex.
 */
#include <atomic>
#include <mutex>

#include "engine/core/jobs/Jobs.h"

namespace {
std::atomic<int> scriptPort{8181};
std::mutex gatewayMutex;
std::string gateway = kDefaultSmsGateway;
} // namespace

void SetScriptInterfacePort(int port) {
    scriptPort.store(port);
}

int ScriptInterfacePort() {
    return scriptPort.load();
}

void SetSmsGatewayAddress(const std::string& address) {
    std::lock_guard lock(gatewayMutex);
    gateway = address.empty() ? kDefaultSmsGateway : address;
}

std::string SmsGatewayAddress() {
    // The returned copy is made before the lock is released.
    std::lock_guard lock(gatewayMutex);
    return gateway;
}
