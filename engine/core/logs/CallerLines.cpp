/*
 * Writes log lines set off by callers, within a line budget and cut to a length limit. Write asks
 * the budget first, reports the lines left out, then writes the new line if the budget grants it.
 */
#include "engine/core/logs/CallerLines.h"

#include "engine/core/logs/SysLog.h"

void TCallerLines::Write(int level, std::string_view message, std::string_view detail, bool force) {
    const TLineBudget::TTake take = budget_.Take();
    const auto write = whenOff_ == TWhenOff::StandardError ? WriteSysLogOrStandardError : WriteSysLog;
    if (take.LeftOut > 0)
        write(level, cause_ + ": ",
              std::to_string(take.LeftOut) + " further lines in the last minute not shown.", force);
    if (take.Write) write(level, CallerText(message), CallerText(detail), force);
}

std::string CallerText(std::string_view text) {
    if (text.size() <= kCallerTextLimit) return std::string(text);
    const std::string tail = "... (" + std::to_string(text.size()) + " characters)";
    // The mark counts towards the limit: for an overlong text of 1500 characters it takes 21, so
    // the limit less 21 of the text remain.
    return std::string(text.substr(0, kCallerTextLimit - tail.size())) + tail;
}

void WriteSysLogOrStandardError(int level, std::string_view message, std::string_view detail, bool force) {
    if (SysLogOn.load() || force) {
        WriteSysLog(level, message, detail, force);
        return;
    }
    WriteStandardError(message, detail);
}
