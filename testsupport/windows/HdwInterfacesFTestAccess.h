// The hardware window's pacing and inner state, which no control shows, as the tests
// set and read them.
#pragma once

#include "config/hardware/HdwInterfacesF.h"

namespace quintor {

struct HdwInterfacesFTestAccess {
    // The pauses before each registration call and after starting an interface program (ms).
    static void setRegisterPause(THdwInterfacesF& w, int ms) { w.RegisterPauseMs = ms; }
    static void setProgramStartPause(THdwInterfacesF& w, int ms) { w.ProgramStartPauseMs = ms; }
    // How long a peer call of the window may take before it counts as failed (ms).
    static void setPeerDeadline(THdwInterfacesF& w, int ms) { w.PeerDeadlineMs = ms; }
    static QString& dllEventText(THdwInterfacesF& w) { return w.DllEventText; }
    static bool pcBidCosRegistered(const THdwInterfacesF& w) { return w.PCBidCosRegistered; }
    static bool fhz2000StartedHere(const THdwInterfacesF& w) { return w.FHZ2000PgmStartedHere; }
};

} // namespace quintor
