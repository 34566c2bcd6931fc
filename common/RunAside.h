#pragma once
// Runs a blocking piece of work (a network call) on a thread of its own while the
// caller keeps its own loop going: pump() is called again and again until the work
// is done, then the thread is joined. What the work writes is the caller's to read
// once RunAside returns (the join orders it).

#include <functional>

void RunAside(const std::function<void()>& work, const std::function<void()>& pump);
