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
