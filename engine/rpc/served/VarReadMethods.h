#pragma once
// Served methods that read one value or look up one index or setting.

#include "common/xmlrpc/XmlRpcServerMethod.h"

// "getvarvali": [value text of the object's value variable], empty when none.
class xmlComGetVarValueI : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlComGetVarValueI(XmlRpc::XmlRpcServer& server) : XmlRpcServerMethod("getvarvali", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "getobjidx": [index of the object of that name] or [-1]; empty for a non-text.
class xmlGetObjIdx : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlGetObjIdx(XmlRpc::XmlRpcServer& server) : XmlRpcServerMethod("getobjidx", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "getvaridx": [index of the variable of that name] or [-1].
class xmlGetVarIdx : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlGetVarIdx(XmlRpc::XmlRpcServer& server) : XmlRpcServerMethod("getvaridx", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "getcfgval": ["HISTPATH"] gives the history folder text; other keys nothing.
class xmlGetCfgVal : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlGetCfgVal(XmlRpc::XmlRpcServer& server) : XmlRpcServerMethod("getcfgval", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};
