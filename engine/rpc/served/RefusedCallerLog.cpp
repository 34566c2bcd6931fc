#include "engine/rpc/served/RefusedCallerLog.h"

#include "common/NumberText.h"
#include "engine/core/logs/CallerLines.h"

#include <chrono>
#include <mutex>

namespace {

std::mutex refusalLock;
std::chrono::steady_clock::time_point lastRefusalLine; // guarded by refusalLock
bool refusalLogged = false;                            // guarded by refusalLock
int refusalsUnlogged = 0;                              // guarded by refusalLock

} // namespace

void LogRefusedCaller(const std::string& method, const std::string& address) {
    int skipped = 0;
    {
        std::lock_guard lock(refusalLock);
        const auto now = std::chrono::steady_clock::now();
        if (refusalLogged && now - lastRefusalLine < std::chrono::minutes(1)) {
            ++refusalsUnlogged;
            return;
        }
        refusalLogged = true;
        lastRefusalLine = now;
        skipped = refusalsUnlogged;
        refusalsUnlogged = 0;
    }
    std::string detail = address.empty() ? std::string("<unknown>") : address;
    if (skipped > 0) detail += " (" + IntToCStr(skipped) + " more refused since the last line)";
    WriteSysLogOrStandardError(1, "Error - Caller without rights refused: " + CallerText(method) + " from ",
                               CallerText(detail));
}
