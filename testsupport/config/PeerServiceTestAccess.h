// The peer floor's pacing and inner state, which no call shows, as the tests set
// and read them; and the floor for a window opened alone.
#pragma once

#include "config/peers/InterfacePrograms.h"
#include "config/peers/PeerRegistration.h"
#include "config/peers/PeerService.h"

namespace quintor {

struct PeerServiceTestAccess {
    // The pauses before each registration call and after starting an interface program (ms).
    static void setRegisterPause(TPeerRegistration& s, int ms) { s.registerPauseMs_ = ms; }
    static void setProgramStartPause(TInterfacePrograms& s, int ms) { s.programStartPauseMs_ = ms; }
    // How long a peer call may take before it counts as failed (ms).
    static void setPeerDeadline(TPeerService& s, int ms) { s.peerDeadlineMs_ = ms; }
    // The library itself (its call times), which only the peer floor reaches.
    static SkervilLibrary& library(TPeerService& s) { return s.library(); }
    static bool pcBidCosRegistered(const TPeerRegistration& s) { return s.pcBidCosRegistered_; }
    static bool fhz2000StartedHere(const TInterfacePrograms& s) { return s.fhz2000_.startedHere; }
};

// The core and its parts over a project, as the program block makes them, for a
// test that opens a window on its own.
struct TestPeerFloor {
    TestPeerFloor(ProjectModel& model, ProgramSettings& settings)
        : core(model, settings), registration(core, model), programs(core, model, settings) {}
    TPeerService core;
    TPeerRegistration registration;
    TInterfacePrograms programs;
};

} // namespace quintor
