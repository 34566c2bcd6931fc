#pragma once
// Served methods that read several variables at once: a ';'-separated list of
// names or indices gives "field=value[items];" for every variable found.

#include "engine/core/Records.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <string>

// One entry of the answer, without the field and '=': the value (the list
// number for level above 2 on a list variable; quoted for a text variable)
// and, for level above 1 on a list variable, the item names joined by '&' in
// brackets. The caller holds the tables and the values.
std::string VarReadEntry(const TRtVariable& var, int level);

// "getvarbyidx": [Int level, String indices].
class xmlGetVarByIdx : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlGetVarByIdx(XmlRpc::XmlRpcMethodHost& server) : XmlRpcServerMethod("getvarbyidx", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "getvarbyname": [Int level, String names]; the list "!VERSION" gives the
// project's version text.
class xmlGetVarByName : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlGetVarByName(XmlRpc::XmlRpcMethodHost& server)
        : XmlRpcServerMethod("getvarbyname", &server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};
