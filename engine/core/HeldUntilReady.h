// Work that needs the loaded and initialised project (an alarm that arrives
// while the engine starts or reloads): held until the run says the project is
// ready, then run in the order it came.
#pragma once

#include <functional>

// At most this many pieces of work wait; more are dropped.
inline constexpr int kHeldWorkLimit = 64;

// Runs work at once on the calling thread when the project is ready, else
// holds it. False when it was dropped (the held list is full).
bool RunWhenProjectReady(std::function<void()> work);
// The project is ready: runs the held work on the calling thread (without any
// lock of its own held), then lets new work run at once.
void ProjectReady();
// The project is (re)loading: new work is held again, held work stays.
void ProjectNotReady();
