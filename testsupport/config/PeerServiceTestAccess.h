// The peer service's pacing and inner state, which no call shows, as the tests set
// and read them.
#pragma once

#include "config/peers/PeerService.h"

namespace quintor {

struct PeerServiceTestAccess {
    // The pauses before each registration call and after starting an interface program (ms).
    static void setRegisterPause(TPeerService& s, int ms) { s.RegisterPauseMs = ms; }
    static void setProgramStartPause(TPeerService& s, int ms) { s.ProgramStartPauseMs = ms; }
    // How long a peer call may take before it counts as failed (ms).
    static void setPeerDeadline(TPeerService& s, int ms) { s.PeerDeadlineMs = ms; }
    static bool pcBidCosRegistered(const TPeerService& s) { return s.PCBidCosRegistered; }
    static bool fhz2000StartedHere(const TPeerService& s) { return s.FHZ2000PgmStartedHere; }
};

} // namespace quintor
