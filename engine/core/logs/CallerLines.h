// Lines of the system log that callers set off (a refused or malformed call, a
// sign-on): each cause has a budget of its own, so a caller that repeats a call
// cannot fill the log, and the lines of other causes still get through.
#pragma once

#include "common/Limits.h"
#include "engine/core/logs/LineBudget.h"

#include <string>
#include <string_view>

class TCallerLines {
public:
    // At most this many lines of one cause a minute; the rest are counted in one
    // line "<cause>: <n> further lines in the last minute not shown." before the
    // next line of that cause.
    static constexpr int kLinesPerMinute = LimitOf("caller lines");

    // Where a line goes while the system log is off.
    enum class TWhenOff { Dropped, StandardError };

    // cause: a fixed name of the place that writes (never a caller's text).
    explicit TCallerLines(std::string_view cause, TWhenOff whenOff = TWhenOff::Dropped)
        : cause_(cause), whenOff_(whenOff), budget_(kLinesPerMinute) {}

    // WriteSysLog within the budget; message and detail each cut to
    // kCallerTextLimit characters (CallerText).
    void Write(int level, std::string_view message, std::string_view detail = {}, bool force = false);
    // Starts a fresh minute (tests).
    void Reset() { budget_.Reset(); }

private:
    const std::string cause_;
    const TWhenOff whenOff_;
    TLineBudget budget_;
};

// A caller's text as a log line may hold it: at most kCallerTextLimit
// characters, a longer one cut and marked with "..." and its length.
inline constexpr std::size_t kCallerTextLimit = LimitOf("caller text");
std::string CallerText(std::string_view text);

// The line in the system log while it is on (or forced), else on standard error.
void WriteSysLogOrStandardError(int level, std::string_view message, std::string_view detail,
                                bool force = false);
