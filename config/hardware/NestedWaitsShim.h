// Temporary: the nested-loop waits the device and module windows (config/devedit,
// config/hmsensor, config/modules) still call. Nothing of the hardware window
// uses them; the file goes once those callers run on PeerCall.
#pragma once

#include "common/RunAside.h"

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
