#pragma once
// Served methods that set variables directly through the value setter.

#include "common/xmlrpc/XmlRpcServerMethod.h"

// "setvarbyidx": [String of index=value fields]; answers [1], or [0] when the
// parameter is not a text.
class xmlSetVarByIdx : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlSetVarByIdx(XmlRpc::XmlRpcMethodHost& server) : XmlRpcServerMethod("setvarbyidx", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "setvarbyname": [String of name=value fields]; answers
// [setVariablesByText(text)], or [0] when the parameter is not a text.
class xmlSetVarByName : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlSetVarByName(XmlRpc::XmlRpcMethodHost& server)
        : XmlRpcServerMethod("setvarbyname", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};
