/*
 * Formats the current local time to the minute, using a tm of its own instead of shared static
 * storage.
 */
#include "compiler/CompileStamp.h"

#include <ctime>

namespace compiler {

std::string nowStamp() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

} // namespace compiler
