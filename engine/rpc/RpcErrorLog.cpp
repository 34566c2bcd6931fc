#include "engine/rpc/RpcErrorLog.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/core/logs/SysLog.h"

namespace {

constexpr int kErrorLinesPerMinute = 20;

// The library's error lines and the failed device calls share one budget: at
// most kErrorLinesPerMinute lines a minute, the rest counted in one line.
struct TErrorLineBudget {
    std::mutex mutex;
    std::chrono::steady_clock::time_point windowStart{};
    int linesInWindow = 0;
    long long suppressed = 0;
};

TErrorLineBudget& Budget() {
    static TErrorLineBudget budget;
    return budget;
}

void WriteErrorLine(int level, std::string_view message, std::string_view detail) {
    if (SysLogOn.load())
        WriteSysLog(level, message, detail);
    else
        std::fprintf(stderr, "Dravix: %.*s%.*s\n", static_cast<int>(message.size()), message.data(),
                     static_cast<int>(detail.size()), detail.data());
}

// Writes the line unless the minute's budget is spent; first the count of the
// lines left out in the minute before.
void WriteLimitedErrorLine(int level, std::string_view message, std::string_view detail) {
    TErrorLineBudget& budget = Budget();
    const auto now = std::chrono::steady_clock::now();
    long long leftOut = 0;
    bool write = false;
    {
        std::lock_guard lock(budget.mutex);
        if (now - budget.windowStart >= std::chrono::minutes(1)) {
            leftOut = budget.suppressed;
            budget.suppressed = 0;
            budget.linesInWindow = 0;
            budget.windowStart = now;
        }
        if (budget.linesInWindow < kErrorLinesPerMinute) {
            ++budget.linesInWindow;
            write = true;
        } else {
            ++budget.suppressed;
        }
    }
    if (leftOut > 0)
        WriteErrorLine(level, "XML-RPC: ",
                       std::to_string(leftOut) + " further errors in the last minute not shown.");
    if (write) WriteErrorLine(level, message, detail);
}

} // namespace

TRpcErrorLog::TRpcErrorLog() {
    XmlRpc::XmlRpcTools::setErrorHandler(this);
}

TRpcErrorLog::~TRpcErrorLog() {
    XmlRpc::XmlRpcTools::setErrorHandler(nullptr);
}

void TRpcErrorLog::error(std::string_view text) {
    WriteLimitedErrorLine(2, "XML-RPC: ", text);
}

void WritePeerNotice(std::string_view message, std::string_view detail) {
    WriteErrorLine(1, message, detail);
}

void WriteDeviceCallFailure(std::string_view method, std::string_view address, std::string_view target) {
    std::string detail(method);
    detail += ' ';
    detail += address;
    detail += " -> ";
    detail += target;
    WriteLimitedErrorLine(1, "Device call not answered: ", detail);
}

void ResetErrorLineBudget() {
    TErrorLineBudget& budget = Budget();
    std::lock_guard lock(budget.mutex);
    budget.windowStart = {};
    budget.linesInWindow = 0;
    budget.suppressed = 0;
}
