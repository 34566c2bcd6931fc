// The fixed peer ports of the hardware window (central 2000/2001/2010, its
// identification 3456 and script interface 8181, Hue 80, Lightify 4000, the FHZ
// interface programs 12000/12001, EnOcean 14000), moved for tests and trials by
// QUINTORDESK_PEER_PORTS ("standard=port" pairs, read once), and the waits that
// keep the event loop running.
#pragma once

#include "common/RunAside.h"

int PeerPort(int standardPort);
// Lets the event loop run for ms milliseconds.
void Pause(int ms);
// The same, with user input held back until afterwards.
void PauseWithoutInput(int ms);

// Runs a blocking library call on a thread of its own while the event loop runs
// (painting, the library's notices); user input waits until the call is back.
template <typename Call> auto CallAside(Call call) -> decltype(call()) {
    decltype(call()) result{};
    RunAside([&] { result = call(); }, [] { PauseWithoutInput(5); });
    return result;
}
