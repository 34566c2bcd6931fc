#pragma once
// "comdravix": the engine's command channel. [int code, argument] answers an
// array of one element. The control codes 100, 110 and 300 act only for a
// trusted caller (loopback or a signed-on client); others get "*A".

#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <string>

enum EngineCommand : int {
    CmdGetVersion = 10,
    CmdPing = 99,
    CmdStartExecution = 100,
    CmdStopExecution = 110,
    CmdGetExecState = 200,
    CmdQuitEngine = 300,
    CmdVisuSignOn = 1001,
    CmdVisuSignOff = 1002,
    CmdVisuUserCheck = 1003, // "slot;user;HMAC-SHA256(challenge, PBKDF2 key of the password) in hex"
    CmdCheckVisuSignOn = 1300,
};

class ComDravix : public XmlRpc::XmlRpcServerMethod {
public:
    explicit ComDravix(XmlRpc::XmlRpcMethodHost& server) : XmlRpcServerMethod("comdravix", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;

private:
    // The real source address of the request being executed.
    std::string CallerAddress() const;
};
