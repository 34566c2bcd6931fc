/*
 * Work handed over on a thread runs when that thread's outermost deferral is destroyed; the
 * nesting count and the list are per thread, so neither needs a lock.
 */
#include "engine/core/OutputDeferral.h"

#include <vector>

namespace {

thread_local int deferrals = 0;
thread_local std::vector<std::function<void()>> deferred;

} // namespace

bool OutputDeferralOpen() {
    return deferrals > 0;
}

void DeferUntilDeferralEnds(std::function<void()> work) {
    deferred.push_back(std::move(work));
}

TOutputDeferral::TOutputDeferral() {
    ++deferrals;
}

TOutputDeferral::~TOutputDeferral() {
    if (--deferrals > 0) return;
    std::vector<std::function<void()>> works;
    // Emptying the list first keeps a deferral opened by the work from running this batch again.
    works.swap(deferred);
    for (std::function<void()>& work : works)
        work();
}
