/*
 * Work that comes before the project is ready waits in a list; ProjectReady drains it batch by
 * batch and only then opens the direct path.
 */
#include "engine/core/HeldUntilReady.h"

#include <mutex>
#include <vector>

namespace {

std::mutex heldLock; // leaf: no work runs under it
bool ready = false;  // guarded by heldLock
std::vector<std::function<void()>> held; // guarded by heldLock

} // namespace

bool RunWhenProjectReady(std::function<void()> work) {
    {
        std::lock_guard lock(heldLock);
        if (!ready) {
            if (held.size() >= static_cast<std::size_t>(kHeldWorkLimit)) return false;
            held.push_back(std::move(work));
            return true;
        }
    }
    // Runs outside the lock, so the work may itself call RunWhenProjectReady.
    work();
    return true;
}

void ProjectReady() {
    for (;;) {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(heldLock);
            // The flag turns true in the same locked step that finds the list empty, so work
            // arriving during a batch is held behind it and cannot overtake.
            if (held.empty()) {
                ready = true;
                return;
            }
            batch.swap(held);
        }
        for (auto& work : batch)
            work();
    }
}

void ProjectNotReady() {
    std::lock_guard lock(heldLock);
    ready = false;
}
