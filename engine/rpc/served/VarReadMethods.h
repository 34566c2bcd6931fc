#pragma once
// Served methods that read one value or look up one index or setting.

#include "common/xmlrpc/XmlRpcServerMethod.h"

// "getvarvali": [value text of the object's value variable], empty when none.
class xmlComGetVarValueI : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlComGetVarValueI(XmlRpc::XmlRpcMethodHost& server)
        : XmlRpcServerMethod("getvarvali", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "getobjidx": [index of the object of that name] or [-1]; empty for a non-text.
class xmlGetObjIdx : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlGetObjIdx(XmlRpc::XmlRpcMethodHost& server) : XmlRpcServerMethod("getobjidx", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "getvaridx": [index of the variable of that name] or [-1].
class xmlGetVarIdx : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlGetVarIdx(XmlRpc::XmlRpcMethodHost& server) : XmlRpcServerMethod("getvaridx", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "getcfgval": ["HISTPATH"] gives the history folder text; other keys nothing.
class xmlGetCfgVal : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlGetCfgVal(XmlRpc::XmlRpcMethodHost& server) : XmlRpcServerMethod("getcfgval", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};
