#pragma once
// Test helpers: a fixed engine clock and a time zone switched for one scope.

#include "engine/core/ExecutionWake.h"
#include "engine/core/DateTime.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// UTC seconds of a calendar time, independent of the code under test.
inline std::int64_t UtcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&tm));
}

// Sets TZ for the scope and restores the previous value afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

// Makes the engine clock read a fixed UTC moment for the scope. Setting it
// wakes a sleeping execution thread: the clock moves only then.
class ScopedUtcClock {
public:
    explicit ScopedUtcClock(std::int64_t utc) {
        Now().store(utc);
        SetUtcClock(&Read);
    }
    ~ScopedUtcClock() { SetUtcClock(nullptr); }
    void Set(std::int64_t utc) {
        Now().store(utc);
        WakeExecutionThread();
    }
    ScopedUtcClock(const ScopedUtcClock&) = delete;
    ScopedUtcClock& operator=(const ScopedUtcClock&) = delete;

private:
    static std::atomic<std::int64_t>& Now() {
        static std::atomic<std::int64_t> now{0};
        return now;
    }
    static std::int64_t Read() { return Now().load(); }
};
