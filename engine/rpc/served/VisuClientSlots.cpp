/*
 * Holds the state of the signed-on visualisation clients and answers who has rights at an address
 * and how many slots a user may take. The functions that wake, count or reset slots take
 * VisuClientLock themselves; ForgetSlotUser, RightsAt, UserShare and KeepRightsOfProvedSlots run
 * under the caller's hold. Rights are judged through HoldsRights and RightsEnd, so a dormant slot
 * loses them by the clock alone, without being changed.
 */
#include "engine/rpc/served/VisuClientSlots.h"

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
    // Null means every object, so in a project with users it is the cleared UserChecked that keeps
    // Pushable false.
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
            // Must be tested before Active is set: the rights of an active slot have no end, so
            // the test could no longer fail.
            if (entry.UserChecked && !HoldsRights(entry, TRightsClock::now())) {
                // dormant too long: its user's rights ended; the client signs on again
                entry.Port = 0;
                ForgetSlotUser(entry);
                return false;
            }
            entry.Active = true;
            entry.LastFailure.reset();
        }
        if (VisuClientCount <= 0) VisuClientCount = 1;
    }
    // Called after the block has released VisuClientLock, which is a leaf lock.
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

std::vector<TRightsHeld> RightsAt(const std::string& address, TRightsClock::time_point now) {
    std::vector<TRightsHeld> held;
    for (const TVisuClientSlot& s : VisuClientSlots)
        if (s.Source == address && HoldsRights(s, now)) held.push_back({s.Rights, s.EveryInput, RightsEnd(s)});
    for (const TKeptRights& k : RightsWhileStopped)
        if (k.Source == address && now <= k.End) held.push_back({k.Rights, k.EveryInput, k.End});
    return held;
}

TUserShare UserShare(const std::string& user, const std::vector<std::string>& lateUsers, int slot,
                     TRightsClock::time_point now) {
    TUserShare share;
    for (int i = 0; i < VisuClientSlotCount; ++i) {
        const TVisuClientSlot& s = VisuClientSlots[i];
        const bool holds = HoldsRights(s, now);
        // A dormant slot whose rights have ended counts as free, but an active one does not, even
        // without a checked user.
        if (i != slot && !holds && !s.Active) ++share.FreeBeside;
        if (holds && s.User == user) ++share.Held;
    }
    for (const std::string& other : lateUsers) {
        if (other == user) continue;
        bool holds = false;
        for (const TVisuClientSlot& s : VisuClientSlots)
            holds = holds || (s.User == other && HoldsRights(s, now));
        // If users A, B and C signed on lately, A asks and only B holds a slot, then C makes
        // Waiting 1.
        if (!holds) ++share.Waiting;
    }
    return share;
}

void KeepRightsOfProvedSlots(TRightsClock::time_point now) {
    std::erase_if(RightsWhileStopped, [now](const TKeptRights& k) { return now > k.End; });
    for (const TVisuClientSlot& slot : VisuClientSlots)
        if (HoldsRights(slot, now)) {
            // An active client gets the full DormantRights from now, because RightsEnd would give
            // max() and the entry would never be erased. A client that dropped 10 seconds ago
            // keeps 10 seconds less.
            const auto end = slot.Active || !slot.LastFailure ? now + DormantRights : RightsEnd(slot);
            RightsWhileStopped.push_back({slot.Source, slot.Rights, slot.EveryInput, end});
        }
}

void ResetVisuClientSlots() {
    std::lock_guard lock(VisuClientLock);
    VisuClientSlots = {};
    PendingSignOns.clear();
    RightsWhileStopped.clear();
    VisuClientCount = 0;
}

void ForgetRightsOfPreviousProject() {
    // The slots and the client count stay as they are.
    std::lock_guard lock(VisuClientLock);
    PendingSignOns.clear();
    RightsWhileStopped.clear();
}
