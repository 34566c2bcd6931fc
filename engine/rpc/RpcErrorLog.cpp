#include "engine/rpc/RpcErrorLog.h"

#include <string>

#include "engine/core/logs/CallerLines.h"

namespace {

// The library's error lines and the failed device calls share one budget.
TCallerLines& ErrorLines() {
    static TCallerLines lines("XML-RPC", TCallerLines::TWhenOff::StandardError);
    return lines;
}

} // namespace

TRpcErrorLog::TRpcErrorLog() {
    XmlRpc::XmlRpcTools::setErrorHandler(this);
}

TRpcErrorLog::~TRpcErrorLog() {
    XmlRpc::XmlRpcTools::setErrorHandler(nullptr);
}

void TRpcErrorLog::error(std::string_view text) {
    ErrorLines().Write(2, "XML-RPC: ", text);
}

void WritePeerNotice(std::string_view message, std::string_view detail) {
    WriteSysLogOrStandardError(1, message, detail);
}

void WriteDeviceCallFailure(std::string_view method, std::string_view address, std::string_view target) {
    std::string detail(method);
    detail += ' ';
    detail += address;
    detail += " -> ";
    detail += target;
    ErrorLines().Write(1, "Device call not answered: ", detail);
}

void ResetErrorLineBudget() {
    ErrorLines().Reset();
}
