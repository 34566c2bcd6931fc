// Output held back while locks are held: the value setter and the methods
// that set values under a lock declare a TOutputDeferral, and the direct
// output (values/OutputValueQueue.h) hands its wait for the output queue to it.
#pragma once

#include <functional>

// Holds back the appending of QueueOutputValue on this thread until the
// outermost deferral ends: declare one before taking a lock under which
// values are set, so the wait for the output queue runs after the lock is
// released.
class TOutputDeferral {
public:
    TOutputDeferral();
    ~TOutputDeferral();
    TOutputDeferral(const TOutputDeferral&) = delete;
    TOutputDeferral& operator=(const TOutputDeferral&) = delete;
};

// A TOutputDeferral lives on this thread.
bool OutputDeferralOpen();
// Keeps the work to run, in order, when this thread's outermost deferral
// ends. Only while OutputDeferralOpen().
void DeferUntilDeferralEnds(std::function<void()> work);
