#pragma once
// The XML-RPC library's error lines in the engine's system log: installed as
// the library's error handler for the life of the engine's RPC side.

#include "common/xmlrpc/XmlRpcTools.h"

#include <string_view>

class TRpcErrorLog : public XmlRpc::XmlRpcErrorHandler {
public:
    TRpcErrorLog();
    ~TRpcErrorLog() override;
    TRpcErrorLog(const TRpcErrorLog&) = delete;
    TRpcErrorLog& operator=(const TRpcErrorLog&) = delete;

    // A line of the system log; standard error while the log is off.
    void error(std::string_view text) override;
};

// A line about a peer (a refused caller, a failed registration): the system
// log at level 1 while it is on, standard error otherwise.
void WritePeerNotice(std::string_view message, std::string_view detail);
