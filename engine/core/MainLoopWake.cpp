/*
 * The main loop waits here on an event descriptor, or in a plain poll while that is not open, and
 * other threads signal it. The idleWait mark tells WakeMainLoopForWork that a raised flag alone is
 * reason enough for a signal.
 */
#include "engine/core/MainLoopWake.h"

#include "engine/core/EngineFlags.h"
#include "engine/core/Queues.h"

#include "common/EventWake.h"

#include <atomic>
#include <poll.h>

namespace {

TEventWake wake;
std::atomic<bool> idleWait{false};

} // namespace

void OpenMainLoopWake() {
    wake.Open();
}

void WakeMainLoop() {
    wake.Signal();
}

void WaitMainLoopWake(int timeoutMs) {
    if (wake.IsOpen())
        wake.Wait(timeoutMs);
    else
        poll(nullptr, 0, timeoutMs);
}

void WaitMainLoopIdle(int timeoutMs) {
    idleWait.store(true);
    // Work that came up just before the mark was set is not missed.
    if (!OutputQueue.Empty() || InterfaceListRequested.load() || InterfaceRestarted.load() != 0)
        timeoutMs = 0;
    // Even with a timeout of 0 the wait is entered, so a wake already signalled is consumed.
    WaitMainLoopWake(timeoutMs);
    idleWait.store(false);
}

void WakeMainLoopForWork(bool clientWork) {
    if (!OutputQueue.Empty() || clientWork) {
        WakeMainLoop();
        return;
    }
    // Outside the long wait a flag can stay until the next pass, which is at most one pass time
    // away.
    if (!idleWait.load()) return;
    if (InterfaceListRequested.load() || InterfaceRestarted.load() != 0 || QuitRequested.load()) WakeMainLoop();
}
