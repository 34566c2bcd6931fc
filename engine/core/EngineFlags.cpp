/*
 * Holds the process-wide flags that threads signal each other with, plus a one-place mailbox for
 * an interface request. The flags are independent atomics; the request itself is a plain struct,
 * so requestMutex guards it together with InterfaceListRequested. A request is posted, read as
 * often as needed, then cleared to free the place.
 */
#include "engine/core/EngineFlags.h"

#include "engine/core/EngineConfig.h"
#include "engine/core/ExecutionWake.h"

#include <mutex>

std::atomic<bool> QuitRequested{false};
std::atomic<int> QuitSignal{0};
std::atomic<bool> StopExecution{false};
std::atomic<bool> Executing{false};
std::atomic<bool> RestartRequested{false};
std::atomic<bool> ServerStop{false};
std::atomic<bool> NoHardware{false};
std::atomic<bool> DeviceStatusChanged{false};
std::atomic<bool> PollStop{false};
std::atomic<std::uint32_t> InterfaceRestarted{0};
std::atomic<int> CentralType{0};
std::array<std::atomic<std::uint8_t>, 3> HdwCentralRegistered{};
std::atomic<bool> InterfaceListRequested{false};

namespace {
std::atomic<void (*)()> serverStopWaker{nullptr};
std::mutex requestMutex;
TInterfaceRequest storedRequest;
} // namespace

void RequestServerStop() {
    // Stored before both wake-ups, so a thread they rouse already sees true.
    ServerStop = true;
    ServerStop.notify_all(); // IdleServerThread
    if (void (*waker)() = serverStopWaker.load()) waker();
}

void SetServerStopWaker(void (*waker)()) {
    serverStopWaker.store(waker);
}

bool PostInterfaceListRequest(const TInterfaceRequest& request) {
    std::lock_guard lock(requestMutex);
    // An unanswered request is kept and the new one refused until ClearInterfaceListRequest runs.
    if (InterfaceListRequested.load()) return false;
    storedRequest = request;
    InterfaceListRequested.store(true);
    WakeExecutionThread(); // its next cycle wakes the main loop
    return true;
}

std::optional<TInterfaceRequest> PendingInterfaceListRequest() {
    std::lock_guard lock(requestMutex);
    if (!InterfaceListRequested.load()) return std::nullopt;
    return storedRequest;
}

void ClearInterfaceListRequest() {
    std::lock_guard lock(requestMutex);
    InterfaceListRequested.store(false);
}

void ResetEngineFlags() {
    QuitRequested = false;
    QuitSignal = 0;
    StopExecution = false;
    Executing = false;
    RestartRequested = false;
    ServerStop = false;
    NoHardware = false;
    DeviceStatusChanged = false;
    PollStop = false;
    NoCentralRegistration = false;
    InterfaceRestarted = 0;
    CentralType = 0;
    for (auto& flag : HdwCentralRegistered)
        flag = 0;
    // Goes through the mutex, unlike the plain stores above; an installed server-stop waker stays
    // in place.
    ClearInterfaceListRequest();
}
