#pragma once
// The slots of the signed-on visualisation clients. Sign-on (in a project with
// users the right proof of a user) fills them and sign-off releases them;
// sign-ons waiting for their proof are kept beside them. The set methods wake a slot whose client calls again; the
// pushes to clients read them. Every access holds VisuClientLock, a leaf
// lock (the lock order: engine/core/Tables.h); nobody holds it across a call
// to a client.

#include "common/Limits.h"
#include "common/CountedMutex.h"
#include "engine/rpc/served/PendingSignOns.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Every timer bounding a client's rights runs on this clock: a step of the
// wall clock (summer time, a correction) neither lengthens nor shortens one.
using TRightsClock = std::chrono::steady_clock;

struct TVisuClientSlot {
    std::string Address;              // as the client signed on, at most 23 characters
    int Port = 0;                     // the client's own RPC port; 0 = slot released
    bool Active = false;              // signed on and reachable
    char Kind = 'V';                  // 'V' receives "setvisuval", other letters "objevent"
    std::optional<TRightsClock::time_point> LastFailure; // of the last failed push, while dormant
    // The caller's real source address at sign-on: only a caller from it may
    // renew, sign off, check or prove the slot.
    std::string Source;
    // Users of the project: a slot is taken only when a user proved its
    // password (check 1003), and keeps the user's view rights.
    bool NeedsUser = false; // signed on in a project with users
    bool UserChecked = false;
    std::string User;        // the checked user's name
    std::string Rights;      // the checked user's view rights
    bool EveryInput = false; // the rights give input in every view (read at the proof)
    // The objects whose changes the checked user may be told (by index); null
    // for every object.
    std::shared_ptr<const std::vector<bool>> PushObjects;
    // "/" and the token the client gave at sign-on: the request path of every
    // push to it, so its callback server can tell the engine's pushes from a
    // local process's. Empty when it gave none.
    std::string PushPath;
};

inline constexpr int VisuClientSlotCount = LimitOf("client slots");
static_assert(TPendingSignOns::PerSource == VisuClientSlotCount);

// The rights of a proved user whose slot the end of execution freed: kept for
// its address as long as a dormant slot keeps them (DormantRights after the
// client dropped, the end of execution for one still active), so the user who
// stopped the engine may start it. Guarded by VisuClientLock.
struct TKeptRights {
    std::string Source;
    std::string Rights;
    bool EveryInput = false;
    TRightsClock::time_point End;
};

// Counts its holds, so the doors can tell that a slot may have changed.
extern TCountedMutex<std::mutex> VisuClientLock;
extern std::array<TVisuClientSlot, VisuClientSlotCount> VisuClientSlots;
extern TPendingSignOns PendingSignOns;
extern std::vector<TKeptRights> RightsWhileStopped;
// Counts sign-ons as the clients' protocol does; what the engine sends to
// clients goes by the active slots instead (ActiveVisuClientCount).
extern int VisuClientCount;

// A dormant slot (a push to it failed) keeps its user's rights for its
// address this long after the failure: as long as its client goes on without
// signing on again (its alive check's gap), so a network blip costs nothing.
inline constexpr std::chrono::seconds DormantRights{LimitOf("dormant rights") / 1000};

// When the rights of the slot's user end: never while it is active, else
// DormantRights after the failed push.
inline TRightsClock::time_point RightsEnd(const TVisuClientSlot& slot) {
    return slot.Active || !slot.LastFailure ? TRightsClock::time_point::max() : *slot.LastFailure + DormantRights;
}

// The slot's user passed the check and still holds her rights at its address
// at now: signed on, and not dormant past DormantRights. The caller holds
// VisuClientLock.
inline bool HoldsRights(const TVisuClientSlot& slot, TRightsClock::time_point now) {
    return slot.Port != 0 && slot.UserChecked && now <= RightsEnd(slot);
}

// Rights a proved user holds at an address: a slot's or those kept over a
// stop, with their end.
struct TRightsHeld {
    std::string Rights; // the user's view rights
    bool EveryInput = false;
    TRightsClock::time_point End; // max() while the slot is active
};
// Who holds rights at the address at now: the slots whose user passed the
// check (HoldsRights) and the rights kept over a stop that have not ended.
// The one answer to "rights at an address". The caller holds VisuClientLock.
std::vector<TRightsHeld> RightsAt(const std::string& address, TRightsClock::time_point now);

// The slot's user and her rights are forgotten (the slot itself stays).
void ForgetSlotUser(TVisuClientSlot& slot);

// What a new client of a user would take from the others. It may take a slot
// when, after it, the slots nobody holds (HoldsRights) are at least Waiting:
// the other users who signed on lately (ProofThrottle.h SignedOnLately) and
// hold none. A user who never signs on keeps nobody out; one who does always
// finds a slot another user cannot take. A user holds as many as a user may
// when she holds all the slots but those kept for the waiting ones.
struct TUserShare {
    int FreeBeside = 0; // slots nobody holds, the one told aside
    int Waiting = 0;
    int Held = 0; // the user's own slots that hold her rights
    bool SlotLeft() const { return FreeBeside >= Waiting; }
    bool AtMost() const { return Held >= VisuClientSlotCount - Waiting; }
};
// The caller holds VisuClientLock.
TUserShare UserShare(const std::string& user, const std::vector<std::string>& lateUsers, int slot,
                     TRightsClock::time_point now);

// The slot may be pushed to: active, and in a project with users its user
// proved a password. The caller holds VisuClientLock.
inline bool Pushable(const TVisuClientSlot& slot) {
    return slot.Active && (!slot.NeedsUser || slot.UserChecked);
}

// A client calls from slot (0 to 7) again: a slot that never signed on (not
// active, port 0) answers false; an inactive slot with a port becomes active
// with its failure time cleared, and the client count is at least 1, when the
// caller's address is the slot's source (a slot of another source is left as
// it is). A slot whose user's rights ended while it was dormant is released
// instead and answers false: its client signs on again.
bool WakeVisuClientSlot(int slot, const std::string& caller);

// The client count, read under the lock.
int CurrentVisuClientCount();
// The number of active slots: the engine pushes to clients while it is above 0.
int ActiveVisuClientCount();

// The end of execution: keeps the rights of the proved users' slots that
// hold them (HoldsRights) for their addresses (RightsWhileStopped), each
// until DormantRights after its client dropped (now for an active one).
// The caller holds VisuClientLock.
void KeepRightsOfProvedSlots(TRightsClock::time_point now = TRightsClock::now());

// Every slot free with an empty address, the count 0, no sign-on waiting and
// no rights kept: at every engine start.
void ResetVisuClientSlots();
// A project was loaded: the rights kept over the stop and the sign-ons
// answered before it end with the project they were read from. Runs under
// the loader's exclusive EngineLock, so no call decided on the old rights
// reads the new tables.
void ForgetRightsOfPreviousProject();
