#pragma once
// Served methods that set objects or start their programs. Set requests go
// into the input queue; the execution thread applies them in its next cycle.

#include "common/xmlrpc/XmlRpcServerMethod.h"

// "setobjvalidx": [Int source, Int object index, String value].
// [1] queued; [-1] queue busy or full for 5 s; [0] client slot never signed
// on; [-9] source above 18; empty when the value is empty.
class xmlComSetVarValueI : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlComSetVarValueI(XmlRpc::XmlRpcMethodHost& server)
        : XmlRpcServerMethod("setobjvalidx", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "setobjvalname": [Int source, String object name, String value, String datapoint].
// [1] queued; [-1] unknown name or queue busy or full for 5 s; empty when the
// value is empty.
class xmlComSetObjValName : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlComSetObjValName(XmlRpc::XmlRpcMethodHost& server)
        : XmlRpcServerMethod("setobjvalname", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "startmacroidx": [Int object index] answers [1] queued or [-1] out of range;
// [String object name] answers [0] queued or [-1] unknown; other types [0].
class xmlStartMacroIdx : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlStartMacroIdx(XmlRpc::XmlRpcMethodHost& server)
        : XmlRpcServerMethod("startmacroidx", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};
