/*
 * Limits lines per window; a window starts with the first call at least a minute after the
 * previous start, not on the clock minute.
 */
#include "engine/core/logs/LineBudget.h"

TLineBudget::TTake TLineBudget::Take(std::chrono::steady_clock::time_point now) {
    TTake take;
    std::lock_guard lock(mutex_);
    if (now - windowStart_ >= std::chrono::minutes(1)) {
        // With a limit of 2, five calls in one window leave 3 here for the next window's first
        // call.
        take.LeftOut = leftOut_;
        leftOut_ = 0;
        linesInWindow_ = 0;
        windowStart_ = now;
    }
    if (linesInWindow_ < linesPerMinute_) {
        ++linesInWindow_;
        take.Write = true;
    } else {
        ++leftOut_;
    }
    return take;
}

void TLineBudget::Reset() {
    std::lock_guard lock(mutex_);
    windowStart_ = {};
    linesInWindow_ = 0;
    leftOut_ = 0;
}
