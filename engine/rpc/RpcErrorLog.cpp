#include "engine/rpc/RpcErrorLog.h"

#include <cstdio>

#include "engine/core/logs/SysLog.h"

TRpcErrorLog::TRpcErrorLog() {
    XmlRpc::XmlRpcTools::setErrorHandler(this);
}

TRpcErrorLog::~TRpcErrorLog() {
    XmlRpc::XmlRpcTools::setErrorHandler(nullptr);
}

void TRpcErrorLog::error(std::string_view text) {
    if (SysLogOn.load())
        WriteSysLog(2, "XML-RPC", text);
    else
        std::fprintf(stderr, "Dravix: XML-RPC: %.*s\n", static_cast<int>(text.size()), text.data());
}

void WritePeerNotice(std::string_view message, std::string_view detail) {
    if (SysLogOn.load())
        WriteSysLog(1, message, detail);
    else
        std::fprintf(stderr, "Dravix: %.*s%.*s\n", static_cast<int>(message.size()), message.data(),
                     static_cast<int>(detail.size()), detail.data());
}
