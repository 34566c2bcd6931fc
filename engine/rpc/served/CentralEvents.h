#pragma once
// "event": the central's report of one datapoint change, turned into a
// device value or status entry of InputQueue.

#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <cstdint>
#include <string>
#include <string_view>

// The interface kind and port an interface id stands for.
struct TInterfaceOrigin {
    int Kind = 0;
    int Port = 0;
    bool operator==(const TInterfaceOrigin&) const = default;
};

// "*kind&port"; "Zeph..." the system's own central (1000, 100); otherwise a
// central port id (its last two characters after an '_' when centrals are
// registered per interface) plus 1930, kind 6000, or the port as kind above
// 9999 (12000: kind 2000).
TInterfaceOrigin DecodeInterfaceId(std::string_view id, int centralIfCount);

// Repeats of an FS20 report: the same address and value within 300 ms of the
// last queued one are dropped.
class TFs20Filter {
public:
    bool Accepts(std::string_view address, int value, std::int64_t tickMs) const;
    void Queued(std::string_view address, int value, std::int64_t tickMs);

private:
    std::string lastAddress_;
    int lastValue_ = 0;
    std::int64_t lastTick_ = 0;
};

// Carries out one report: the key decides how the value is read and what is
// queued. Throws "type error" for a value of a type the key reads otherwise.
void HandleCentralEvent(const TInterfaceOrigin& origin, const std::string& address, const std::string& key,
                        const XmlRpc::XmlRpcValue& value, TFs20Filter& fs20, std::int64_t tickMs);

class xmlEvent : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlEvent(XmlRpc::XmlRpcMethodHost& server);
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
    // A "PONG" only notes its token (under the look's leaf lock) and needs no
    // order with the reports: it runs on the I/O thread that read it.
    bool runsWhereParsed(const XmlRpc::XmlRpcValue& parameters) const override;

private:
    TFs20Filter fs20_; // server thread only; a "PONG" never touches it
};
