#include "engine/rpc/RpcErrorLog.h"

#include <cstdlib>
#include <string>

#include "engine/core/logs/CallerLines.h"

namespace {

// The library's error lines and the failed device calls share one budget.
TCallerLines& ErrorLines() {
    static TCallerLines lines("XML-RPC", TCallerLines::TWhenOff::StandardError);
    return lines;
}

TCallerLines& RegistrationLines() {
    static TCallerLines lines("Registration", TCallerLines::TWhenOff::StandardError);
    return lines;
}

// The library's lines about a call the engine makes (its client's) and about
// binding its port: the engine writes its own line for a failed call, naming
// the peer, and for a port it cannot use, so these are written only with the
// trace switch.
bool OwnLine(std::string_view text) {
    return text.find("XmlRpcClient") != std::string_view::npos ||
           text.starts_with("XmlRpcServer::bindAndListen");
}

} // namespace

TRpcErrorLog::TRpcErrorLog() {
    // DRAVIX_RPC_TRACE (1 to 5): the library's client lines and its trace
    // lines up to that level.
    if (const char* trace = std::getenv("DRAVIX_RPC_TRACE")) {
        const int level = std::atoi(trace);
        if (level > 0) {
            traced_ = true;
            XmlRpc::XmlRpcTools::setVerbosity(level > 5 ? 5 : level);
        }
    }
    XmlRpc::XmlRpcTools::setErrorHandler(this);
}

TRpcErrorLog::~TRpcErrorLog() {
    XmlRpc::XmlRpcTools::setErrorHandler(nullptr);
}

void TRpcErrorLog::error(std::string_view text) {
    if (OwnLine(text) && !traced_) return;
    ErrorLines().Write(2, "XML-RPC: ", text);
}

void WritePeerNotice(std::string_view message, std::string_view detail) {
    WriteSysLogOrStandardError(1, message, detail);
}

void WriteRegistrationLine(std::string_view message, std::string_view detail) {
    RegistrationLines().Write(1, message, detail);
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
    RegistrationLines().Reset();
}
