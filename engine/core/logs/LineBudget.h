// At most a number of lines a minute; the lines beyond are counted, and the
// count is handed to the first line of the next minute.
#pragma once

#include <chrono>
#include <mutex>

class TLineBudget {
public:
    explicit TLineBudget(int linesPerMinute) : linesPerMinute_(linesPerMinute) {}
    TLineBudget(const TLineBudget&) = delete;
    TLineBudget& operator=(const TLineBudget&) = delete;

    struct TTake {
        bool Write = false;     // the line goes out
        long long LeftOut = 0;  // lines left out in the minute before: say so first
    };
    // Called by any thread once for each line that would be written.
    TTake Take() { return Take(std::chrono::steady_clock::now()); }
    TTake Take(std::chrono::steady_clock::time_point now);
    // Starts a fresh minute, forgetting the count (tests).
    void Reset();

private:
    const int linesPerMinute_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point windowStart_{};
    int linesInWindow_ = 0;
    long long leftOut_ = 0;
};
