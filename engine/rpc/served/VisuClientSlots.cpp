#include "engine/rpc/served/VisuClientSlots.h"

#include "engine/core/DateTime.h"
#include "engine/core/MainLoopWake.h"

TCountedMutex<std::mutex> VisuClientLock;
std::array<TVisuClientSlot, VisuClientSlotCount> VisuClientSlots;
int VisuClientCount = 0;
TPendingSignOns PendingSignOns;
std::vector<TKeptRights> RightsWhileStopped;

void ForgetSlotUser(TVisuClientSlot& slot) {
    slot.UserChecked = false;
    slot.User.clear();
    slot.Rights.clear();
    slot.EveryInput = false;
    slot.PushObjects.reset();
}

bool WakeVisuClientSlot(int slot, const std::string& caller) {
    if (slot < 0 || slot >= VisuClientSlotCount) return false;
    {
        std::lock_guard lock(VisuClientLock);
        TVisuClientSlot& entry = VisuClientSlots[slot];
        if (entry.Source != caller) return entry.Port != 0;
        if (!entry.Active) {
            if (entry.Port == 0) return false;
            if (entry.UserChecked && !HoldsRights(entry, NowLocal())) {
                // dormant too long: its user's rights ended; the client signs on again
                entry.Port = 0;
                ForgetSlotUser(entry);
                return false;
            }
            entry.Active = true;
            entry.LastFailureTime = 0;
        }
        if (VisuClientCount <= 0) VisuClientCount = 1;
    }
    WakeMainLoop(); // its pushes now run every pass
    return true;
}

int CurrentVisuClientCount() {
    TReadingHold lock(VisuClientLock);
    return VisuClientCount;
}

int ActiveVisuClientCount() {
    TReadingHold lock(VisuClientLock);
    int active = 0;
    for (const TVisuClientSlot& slot : VisuClientSlots)
        if (slot.Active) ++active;
    return active;
}

void KeepRightsOfProvedSlots() {
    const std::int64_t now = NowLocal();
    for (const TVisuClientSlot& slot : VisuClientSlots)
        if (HoldsRights(slot, now))
            RightsWhileStopped.push_back({slot.Source, slot.Rights, slot.EveryInput});
}

void ResetVisuClientSlots() {
    std::lock_guard lock(VisuClientLock);
    VisuClientSlots = {};
    PendingSignOns.clear();
    RightsWhileStopped.clear();
    VisuClientCount = 0;
}

void ForgetRightsOfPreviousProject() {
    std::lock_guard lock(VisuClientLock);
    PendingSignOns.clear();
    RightsWhileStopped.clear();
}
