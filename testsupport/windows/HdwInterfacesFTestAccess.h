// The hardware window's pacing and state as the tests see them.
#pragma once

#include "config/hardware/HdwInterfacesF.h"

#include <QTimer>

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
    static bool fhzPollRunning(const THdwInterfacesF& w) { return w.CheckFHZ2000Timer->isActive(); }
    static void startFhzPoll(THdwInterfacesF& w) { w.CheckFHZ2000Timer->start(); }
};

} // namespace quintor
