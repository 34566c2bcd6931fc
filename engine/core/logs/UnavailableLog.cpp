/*
 * Formats a program's name, counter and the given code into one system-log line.
 */
#include "engine/core/logs/UnavailableLog.h"

#include <string>
#include <string_view>

#include "engine/core/Records.h"
#include "engine/core/logs/SysLog.h"

namespace {
constexpr std::string_view kUnavailable = "IPN - Anweisung nicht verf\xFC" "gbar bei ";
}

void LogUnavailable(const TRtObject& program, std::uint8_t code) {
    const std::string detail =
        " " + program.Name + " ->" + std::to_string(program.ProgramCounter) + "->" + std::to_string(code) + " ";
    // Forced, so the line is written even while SysLogOn is false.
    WriteSysLog(1, kUnavailable, detail, true);
}
