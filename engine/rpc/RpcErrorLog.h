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

    // A line of the system log; standard error while the log is off. At most
    // 20 such lines a minute, the rest counted.
    // The lines about the engine's own calls only with DRAVIX_RPC_TRACE set.
    void error(std::string_view text) override;

private:
    bool traced_ = false;
};

// A line about a peer (a refused caller, a failed registration): the system
// log at level 1 while it is on, standard error otherwise.
void WritePeerNotice(std::string_view message, std::string_view detail);

// A line about a registration at a central or interface (taken, failed,
// refused unregistration, renewed): as WritePeerNotice, within a budget of
// its own (20 lines a minute, the rest counted), so a flapping central
// cannot fill the log.
void WriteRegistrationLine(std::string_view message, std::string_view detail);

// A device value call that its peer did not answer: "Device call did not
// reach: <method> <address> -> <host:port> (<interface>)" when nothing took the
// connection, "Device call not answered: …" when the peer kept silent; at
// level 1, within a budget of its own (20 lines a minute, the rest counted
// under "Device calls").
void WriteDeviceCallFailure(std::string_view method, std::string_view address, std::string_view target,
                            bool reached);
// Any other line about device calls (held, delivered), in the same budget.
void WriteDeviceCallLine(std::string_view message, std::string_view detail);
// Starts a fresh minute (tests).
void ResetErrorLineBudget();
