#include "engine/rpc/RpcErrorLog.h"

#include <cstdlib>
#include <string>

#include "engine/core/logs/CallerLines.h"

namespace {

TCallerLines& ErrorLines() {
    static TCallerLines lines("XML-RPC", TCallerLines::TWhenOff::StandardError);
    return lines;
}

TCallerLines& DeviceCallLines() {
    static TCallerLines lines("Device calls", TCallerLines::TWhenOff::StandardError);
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

void WriteDeviceCallFailure(std::string_view method, std::string_view address, std::string_view target,
                            bool reached) {
    std::string detail(method);
    detail += ' ';
    detail += address;
    detail += " -> ";
    detail += target;
    DeviceCallLines().Write(1,
                            reached ? "Device call not answered: " : "Device call did not reach: ", detail);
}

void WriteDeviceCallLine(std::string_view message, std::string_view detail) {
    DeviceCallLines().Write(1, message, detail);
}

void ResetErrorLineBudget() {
    ErrorLines().Reset();
    DeviceCallLines().Reset();
    RegistrationLines().Reset();
}
